#include "VST3WrapEditorWindow.h"

namespace vst3wrap {

namespace {

EditorWindowFactory* installedFactory = nullptr; // host's UI thread

} // namespace

// The platform's factory, when the build has a window layer.
EditorWindowFactory* platformEditorWindowFactory();

EditorWindowFactory* editorWindowFactory()
{
    return installedFactory ? installedFactory : platformEditorWindowFactory();
}

void setEditorWindowFactory(EditorWindowFactory* factory) { installedFactory = factory; }

#ifndef QUINTARA_HAS_X11_EDITOR_WINDOW
EditorWindowFactory* platformEditorWindowFactory() { return nullptr; }
#endif

} // namespace vst3wrap
