#pragma once
// The channel names a plug-in of the classic interface is told for a VST3 speaker arrangement.
#include "PlugParam.h"

#include "pluginterfaces/vst/vsttypes.h"

#include <vector>

namespace vst3wrap {

// One entry per speaker of the arrangement, in speaker-bit order. Channel i takes speaker index
// i and the names of the arrangement's i-th speaker, except in the 5- to 8-channel film layouts,
// which put the centre or subbass channel after the surround channels.
std::vector<ChannelName> channelNamesOf(Steinberg::Vst::SpeakerArrangement arrangement);

} // namespace vst3wrap
