/*
 * Carries out the action-script box commands on Qt. Message, alert and input boxes go through
 * ShowQueryForm with a request that DialogRequest styles for the publication. File and folder
 * boxes use Qt's own QFileDialog. Each handler reads positional parameters from the TActionEval
 * and stores its answer in a script variable. Paths are mapped to host form on the way in and back
 * to Windows form on the way out. RegisterDialogCommands builds one TDialogCommands and shares it
 * among every handler it installs.
 */
#include "dialogs/DialogCommands.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "dialogs/DialogRequest.h"
#include "dialogs/ModalRun.h"
#include "dialogs/QueryForm.h"
#include "platform/qt/AnsiText.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/Vars.h"
#include "store/Definition.h"
#include "system/DataPaths.h"
#include "system/PathMap.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace qv {

namespace {

// A folder a script named, as a host path; empty when it names none.
QString HostFolder(std::string_view folder) {
    // A blank or whitespace-only folder is not mapped at all, and the dialog gets an empty
    // directory.
    if (Trim(folder).empty())
        return {};
    return QString::fromStdString(MapToHostPath(std::string(folder)));
}

// Turns a host path back into the Windows form that scripts read and write.
std::string ScriptPath(const QString& host) {
    return HostToWindowsPath(host.toStdString());
}

// The extension a filter's first pattern gives ("*.txt" -> "txt"); empty for
// patterns that name none.
QString FilterExtension(const QString& qtFilter) {
    // Matches "(*." and captures up to a space, star, question mark or closing parenthesis. "Text
    // files (*.txt *.log)" gives "txt". "All files (*)" has no match, so it gives an empty string.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\(\\*\\.([^ *?)]+)")).match(qtFilter);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool RunFileDialog(QFileDialog& box) {
    // Without a screen the box is not shown; a note naming its title goes to stderr and the caller
    // sees a cancel.
    if (!BoxesCanShow()) {
        std::fprintf(stderr, "%s: no screen to choose on\n",
                     box.windowTitle().toUtf8().constData());
        return false;
    }
    // Qt's own box everywhere, so that it looks and behaves the same on every
    // desktop (and tests can drive it).
    box.setOption(QFileDialog::DontUseNativeDialog);
    return RunModal(box) == QDialog::Accepted;
}

class TDialogCommands {
public:
    TDialogCommands(QWidget& owner, const TPublicationModel& model, IFileSource& files)
        : Owner(owner), Model(model), Files(files) {}

    int Ask(std::string_view title, std::string_view text, std::vector<std::string> buttons,
            const std::string& picture) {
        // Returns ShowQueryForm's answer. MessageBox stores it as it is, while InputBox keeps the
        // entry only when the answer is 1, its OK button being listed first.
        return ShowQueryForm(&Owner, DialogRequest(Model, Files, std::string(title),
                                                   std::string(text), std::move(buttons), picture));
    }

    void AlertBox(TActionEval& run) {
        // Param 1 is the title and param 2 the text. The box has one OK button in the
        // publication's language, and its answer is dropped.
        Ask(run.Param(1), run.Param(2), {Model.LanguageText(kTextOk)},
            Model.Settings.AlertBoxImage);
    }

    void MessageBox(TActionEval& run) {
        // Param 3 holds the captions as fields for SplitFields; when it is empty, an empty button
        // list is passed on. Param 4 names the variable that gets the answer as decimal text.
        const std::string_view captions = run.Param(3);
        std::vector<std::string> buttons;
        if (!captions.empty())
            buttons = SplitFields(captions);
        const int answer =
            Ask(run.Param(1), run.Param(2), std::move(buttons), Model.Settings.MsgBoxImage);
        run.Vars().SetVariable(run.Param(4), std::to_string(answer));
    }

    void InputBox(TActionEval& run) {
        TVarStore& vars = run.Vars();
        // Param 3 names a variable that both fills the entry at the start and receives the result.
        const std::string name = run.Param(3);
        std::string text = vars.GetVariable(name);
        TQueryRequest request =
            DialogRequest(Model, Files, run.Param(1), run.Param(2),
                          {Model.LanguageText(kTextOk), Model.LanguageText(kTextCancel)}, {});
        // The form edits the text in place through this pointer, so text must live until
        // ShowQueryForm returns. A cancel, or any answer but 1, empties it.
        request.Entry = &text;
        if (ShowQueryForm(&Owner, request) != 1)
            text.clear();
        vars.SetVariable(name, text);
    }

    void FileOpenBox(TActionEval& run) {
        QFileDialog box(&Owner, FromAnsi(run.Param(1)), HostFolder(run.Param(3)),
                        QtFileFilter(run.Param(2)));
        box.setAcceptMode(QFileDialog::AcceptOpen);
        // Param 5 is a flags text: "MULTIPLE" anywhere in it, in any case, allows several files.
        const bool multiple = AnsiUpperCase(run.Param(5)).find("MULTIPLE") != std::string::npos;
        box.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        std::string result;
        if (RunFileDialog(box)) {
            for (const QString& file : box.selectedFiles()) {
                // Several files come back as one text joined by ";". A cancel leaves the variable
                // empty.
                if (!result.empty())
                    result += ';';
                result += ScriptPath(file);
            }
        }
        run.Vars().SetVariable(run.Param(4), result);
    }

    void FileSaveBox(TActionEval& run) {
        // Param 3 may name a folder or a file. An existing folder opens as it is; anything else is
        // split into its folder and a name chosen in advance.
        const QString given = HostFolder(run.Param(3));
        QString folder, name;
        if (!given.isEmpty() && QFileInfo(given).isDir()) {
            folder = given;
        } else if (!given.isEmpty()) {
            folder = QFileInfo(given).absolutePath();
            name = QFileInfo(given).fileName();
        }
        QFileDialog box(&Owner, FromAnsi(run.Param(1)), folder, QtFileFilter(run.Param(2)));
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        if (!name.isEmpty())
            box.selectFile(name);
        // A name typed without extension takes the chosen filter's.
        box.setDefaultSuffix(FilterExtension(box.selectedNameFilter()));
        // The suffix follows the filter the user picks. Typing "notes" under "Text files (*.txt)"
        // gives "notes.txt", while "All files (*)" sets an empty suffix and adds none.
        QObject::connect(&box, &QFileDialog::filterSelected, &box, [&box](const QString& filter) {
            box.setDefaultSuffix(FilterExtension(filter));
        });
        std::string result;
        if (RunFileDialog(box) && !box.selectedFiles().isEmpty()) {
            result = ScriptPath(box.selectedFiles().front());
            // Trailing dots are dropped, so "report." comes back as "report".
            while (!result.empty() && result.back() == '.')
                result.pop_back();
        }
        run.Vars().SetVariable(run.Param(4), result);
    }

    void FolderBox(TActionEval& run) {
        TVarStore& vars = run.Vars();
        const std::string name = run.Param(2);
        std::string start = vars.GetVariable(name);
        // The variable's own value is the start folder. Cutting a trailing backslash lets
        // QFileInfo treat the folder as the file name, so it is selected inside its parent.
        if (!start.empty() && start.back() == '\\')
            start.pop_back();
        QFileDialog box(&Owner, FromAnsi(run.Param(1)));
        box.setFileMode(QFileDialog::Directory);
        box.setOption(QFileDialog::ShowDirsOnly);
        const QString host = HostFolder(start);
        if (!host.isEmpty()) {
            const QFileInfo info(host);
            box.setDirectory(info.absolutePath());
            box.selectFile(info.fileName());
        }
        std::string result;
        if (RunFileDialog(box) && !box.selectedFiles().isEmpty())
            result = ScriptPath(box.selectedFiles().front());
        // The same variable gets the chosen folder, or an empty text on cancel.
        vars.SetVariable(name, result);
    }

private:
    QWidget& Owner;
    const TPublicationModel& Model;
    IFileSource& Files;
};

} // namespace

// Fields pair up as a description followed by its patterns. A lone last field is dropped. Patterns
// split at ";" with blank ones skipped, and a pair with no patterns gets "*".
QString QtFileFilter(std::string_view filter) {
    const std::vector<std::string> parts = SplitFields(filter);
    QStringList filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : FromAnsi(parts[i + 1]).split(';', Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // Windows' "*.*" takes names without a dot too.
            patterns << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // "Text files" with "*.txt; *.log" becomes "Text files (*.txt *.log)". Entries are joined
        // by ";;".
        filters << FromAnsi(parts[i]) + " (" + patterns.join(' ') + ")";
    }
    return filters.join(QStringLiteral(";;"));
}

void RegisterDialogCommands(TActionEngine& engine, QWidget& owner, const TPublicationModel& model,
                            IFileSource& files) {
    // Shared ownership keeps the commands alive while the engine holds any of these handlers.
    // Owner, model and files are held by reference and must outlive them.
    auto commands = std::make_shared<TDialogCommands>(owner, model, files);
    engine.SetHandler(kCmdAlertBox, [commands](TActionEval& run) { commands->AlertBox(run); });
    engine.SetHandler(kCmdMessageBox, [commands](TActionEval& run) { commands->MessageBox(run); });
    engine.SetHandler(kCmdInputBox, [commands](TActionEval& run) { commands->InputBox(run); });
    engine.SetHandler(kCmdFileOpenBox,
                      [commands](TActionEval& run) { commands->FileOpenBox(run); });
    engine.SetHandler(kCmdFileSaveBox,
                      [commands](TActionEval& run) { commands->FileSaveBox(run); });
    engine.SetHandler(kCmdFolderBox, [commands](TActionEval& run) { commands->FolderBox(run); });
}

} // namespace qv
