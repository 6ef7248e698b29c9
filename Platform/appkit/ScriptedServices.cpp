/*
 * Replaces the platform services with test doubles that log requests and reply from queues or
 * fixed values the test sets up. A queue is used from the front, one answer per call, and an empty
 * queue gives a default result. Text fields run on a text model and report to their client, so a
 * test can type, press keys or end the field as a user would. ScriptedServices installs the
 * doubles in its constructor and puts the earlier services back in its destructor.
 */
#include "ScriptedServices.h"

namespace appkit {

PopupMenuResult ScriptedPopupMenu::popup(const PopupMenuRequest& request)
{
    opened.push_back(request);
    if (answers.empty())
        return {};
    // The answer is moved out before pop_front destroys the queue slot.
    PopupMenuResult r = std::move(answers.front());
    answers.pop_front();
    return r;
}

ScriptedTextField::ScriptedTextField(const TextFieldRequest& request, TextFieldClient* client, ScriptedTextFields* owner)
    : request(request), rect(request.rect), model(request.text), client(client), owner(owner)
{
    owner->open_ = this;
}

ScriptedTextField::~ScriptedTextField()
{
    // The destructor writes to the owner, so a field must be destroyed before its owner. open_ is
    // cleared only if a later field has not taken it.
    ++owner->closedCount;
    if (owner->open_ == this)
        owner->open_ = nullptr;
}

void ScriptedTextField::setText(const std::string& utf8)
{
    model.setText(utf8);
    // A change made through setText is reported to the client just like typing; setSelection makes
    // no such report itself.
    if (client)
        client->textFieldChanged();
}

void ScriptedTextField::getSelection(int& start, int& end) const
{
    start = model.selectionStart();
    end = model.selectionEnd();
}

void ScriptedTextField::setSelection(int start, int end)
{
    model.setSelection(start, end);
}

bool ScriptedTextField::handleKey(const VstKeyCode& key)
{
    return handleFieldKey(model, client, key);
}

void ScriptedTextField::type(const std::string& utf8)
{
    model.insert(utf8);
    if (client)
        client->textFieldChanged();
}

void ScriptedTextField::press(unsigned char virtualKey, unsigned char modifiers)
{
    // The key carries no character, only a virtual key and modifiers; text goes in through type.
    VstKeyCode key{0, virtualKey, modifiers};
    handleKey(key);
}

void ScriptedTextField::end(TextFieldEnd how)
{
    // Nothing of the field is used after this call, so the client may destroy the field in it.
    if (client)
        client->textFieldEnded(how);
}

std::unique_ptr<TextField> ScriptedTextFields::open(const TextFieldRequest& request, TextFieldClient* client)
{
    opened.push_back(request);
    return std::make_unique<ScriptedTextField>(request, client, this);
}

FileDialogResult ScriptedFileDialog::run(const FileDialogRequest& request)
{
    requests.push_back(request);
    if (answers.empty())
        return {};
    FileDialogResult r = std::move(answers.front());
    answers.pop_front();
    return r;
}

bool ScriptedAlerts::confirm(const std::string& title, const std::string& text)
{
    shown.push_back({title, text, true});
    if (confirmAnswers.empty())
        return confirmDefault;
    bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

int ScriptedDrag::startDrag(const DragRequest& request)
{
    started.push_back(request);
    if (results.empty())
        return 0;
    int r = results.front();
    results.pop_front();
    return r;
}

void ScriptedCursor::warp(double px, double py)
{
    x = px;
    y = py;
    // Logged coordinates drop their fraction, so 12.7 reads as 12 and -3.7 as -3.
    calls.push_back("warp " + std::to_string(long(px)) + " " + std::to_string(long(py)));
}

void ScriptedCursor::hide()
{
    hidden = true;
    calls.push_back("hide");
}

void ScriptedCursor::show()
{
    hidden = false;
    calls.push_back("show");
}

void ScriptedCursor::setShape(void*, int cursorType)
{
    shape = cursorType;
    calls.push_back("shape " + std::to_string(cursorType));
}

bool ScriptedScreens::windowRect(void*, Rect& out)
{
    if (!hasWindowRect)
        return false;
    out = window;
    return true;
}

bool ScriptedDesktop::openWithDefaultApp(const std::string& path)
{
    opened.push_back(path);
    // answer is shared by the three desktop calls and is not used up.
    return answer;
}

bool ScriptedDesktop::registerHelpBooks(const std::string& bundlePath)
{
    registered.push_back(bundlePath);
    return answer;
}

bool ScriptedDesktop::openHelpAnchor(const std::string& book, const std::string& anchor)
{
    anchors.push_back(book + "#" + anchor);
    return answer;
}

ScriptedServices::ScriptedServices()
    : previousClock(setClock(&clock)),
      previousPopup(setPopupMenuService(&popup)),
      previousTextFields(setTextFieldService(&textFields)),
      previousFileDialog(setFileDialogService(&fileDialog)),
      previousAlerts(setAlertService(&alerts)),
      previousDrag(setDragService(&drag)),
      previousCursor(setCursorService(&cursor)),
      previousScreens(setScreenService(&screens)),
      previousDesktop(setDesktopService(&desktop)),
      previousPump(setModalPump(&pump))
{
}

ScriptedServices::~ScriptedServices()
{
    // Nested instances must end in reverse order of creation, or an older instance's services
    // would be put back after it is gone.
    setClock(previousClock);
    setPopupMenuService(previousPopup);
    setTextFieldService(previousTextFields);
    setFileDialogService(previousFileDialog);
    setAlertService(previousAlerts);
    setDragService(previousDrag);
    setCursorService(previousCursor);
    setScreenService(previousScreens);
    setDesktopService(previousDesktop);
    setModalPump(previousPump);
}

} // namespace appkit
