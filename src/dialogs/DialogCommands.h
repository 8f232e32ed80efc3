// The box commands of action scripts: AlertBox, MessageBox, InputBox,
// FileOpenBox, FileSaveBox and FolderBox. Paths go in and come out in the
// Windows form scripts use; the path map finds them on this system.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace qv {

class IFileSource;
class TActionEngine;
struct TPublicationModel;

// The boxes open over `owner` with the publication's dialog font, language
// texts and pictures.
void RegisterDialogCommands(TActionEngine& engine, QWidget& owner, const TPublicationModel& model,
                            IFileSource& files);

// A Windows filter ("Text files|*.txt;*.log|All files|*.*") as Qt's filter
// list ("Text files (*.txt *.log);;All files (*)").
QString QtFileFilter(std::string_view filter);

} // namespace qv
