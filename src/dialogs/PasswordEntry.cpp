/*
 * Asks for a password in a query box with a hidden entry, compares it without case, and reports a
 * wrong one in a second box.
 */
#include "dialogs/PasswordEntry.h"

#include "common/TextUtils.h"
#include "dialogs/DialogRequest.h"

#include <algorithm>

namespace qv {

TPasswordResult ShowPasswordEntry(QWidget* parent, const TPublicationModel& model,
                                  IFileSource& files, const std::string& expected) {
    std::string typed;
    TQueryRequest request = DialogRequest(
        model, files, model.LanguageText(kTextPwordTitle), model.LanguageText(kTextPwordMsg),
        {model.LanguageText(kTextOk), model.LanguageText(kTextCancel)}, {});
    request.Entry = &typed;
    request.EntryPrompt = model.LanguageText(kTextPwordPrompt);
    request.SecretEntry = true;
    const int answer = ShowQueryForm(parent, request);
    // Any answer but 1, or an empty entry, cancels without comparing.
    if (answer != 1 || typed.empty())
        return TPasswordResult::Cancel;
    // The comparison runs before the wipe below, which zeroes the typed text.
    const bool matches = SameTextLocale(typed, expected);
    // The typed secret does not linger in freed memory.
    std::fill(typed.begin(), typed.end(), '\0');
    if (matches)
        return TPasswordResult::Yes;
    ShowQueryForm(parent,
                  DialogRequest(model, files, model.LanguageText(kTextPwordTitle),
                                model.LanguageText(kTextPwordError), {model.LanguageText(kTextOk)},
                                model.Settings.AlertBoxImage));
    return TPasswordResult::No;
}

} // namespace qv
