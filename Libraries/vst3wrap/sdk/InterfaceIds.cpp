// Definitions of the interface IDs that the SDK headers declare but no SDK source defines.
#include "ipslgainreduction.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace Steinberg {
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
DEF_CLASS_IID(IPlugViewContentScaleSupport)
namespace Linux {
DEF_CLASS_IID(IRunLoop)
DEF_CLASS_IID(ITimerHandler)
DEF_CLASS_IID(IEventHandler)
} // namespace Linux
} // namespace Steinberg

namespace Presonus {
DEF_CLASS_IID(IGainReductionInfo)
} // namespace Presonus
