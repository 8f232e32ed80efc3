// The one message box of the runtime: error displays, confirmations and the
// start-up failure all go through ShowQueryForm.
#pragma once

#include <QFont>
#include <QImage>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qv {

// What a query asks; every text is 8-bit publication text.
struct TQueryRequest {
    std::string Title;
    std::string Text; // "|", CR and CR LF break lines
    std::vector<std::string> Buttons;
    QImage Picture;            // shown beside the text; may be null
    std::optional<QFont> Font; // the publication's dialog font, when it sets one
    // An entry line under the text, starting with this text, with OK and
    // Cancel (the first two buttons): the text typed is written back here
    // when the box closes with OK. A secret entry (the password form) has a
    // prompt beside the line, shows bullets, and keeps OK disabled while the
    // line is empty.
    std::string* Entry = nullptr;
    std::string EntryPrompt;
    bool SecretEntry = false;
};

// A box shows at most this many buttons.
constexpr size_t kMaxQueryButtons = 50;

// Shows a modal box and returns the 1-based button chosen, 0 when it was
// dismissed. On a platform without a screen nobody could answer, so the
// request goes to standard error and to the responder (0 without one).
int ShowQueryForm(QWidget* parent, const TQueryRequest& request);

// Answers queries instead of the user (tests, headless runs); an empty
// function lets the user answer again. A function, not an interface: it is
// a test seam, and tests answer with a lambda in one line.
using TQueryResponder = std::function<int(const TQueryRequest&)>;
void SetQueryResponder(TQueryResponder responder);
// Makes `responder` the slot that SetQueryResponder fills (null: a default
// slot) and returns the one that was current; the services object does this.
TQueryResponder* InstallQueryResponder(TQueryResponder* responder);

// Tests drive the real boxes on the offscreen platform: they show there too.
void ShowBoxesWithoutScreen(bool shown);
// Whether a box can be shown to someone (a screen, or tests that drive it).
bool BoxesCanShow();

// The dialog font of a publication that names none.
QFont DefaultDialogFont();

} // namespace qv
