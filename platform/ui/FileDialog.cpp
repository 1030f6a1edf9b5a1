#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QSettings>

#include "platform/file_filter.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Translation.h"

namespace {

FileDialogHook& FileHook() {
    static FileDialogHook hook;
    return hook;
}

FolderPickerHook& FolderHook() {
    static FolderPickerHook hook;
    return hook;
}

// The toolkit's dialog keeps its history, last folder, view mode and column layout in the user's
// settings file, which other programs share, and reads them back at the next start. Pointing the
// user-scope settings below /dev/null, where no folder can ever be made, leaves nothing to read
// and nowhere to write. Nothing else in the program uses settings. Must run before the first
// dialog is made: the dialog reads the settings in its constructor. (On Windows the native
// settings are the registry, which has no such path.)
void KeepNoToolkitSettings() {
#ifndef _WIN32
    static const bool done = [] {
        const QString nowhere = QStringLiteral("/dev/null/no-settings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
        return true;
    }();
    (void)done;
#endif
}

// Icons and type texts from the entry's kind and name only. The toolkit's own provider guesses
// a file's type from its first bytes, on the window's thread while it lists a folder: in /proc
// reading "kmsg" blocks until the kernel logs something, and a folder of 100,000 files is read
// file by file. The icons are made once here and handed out as copies, since the listing thread
// asks for them too.
class PlainFileIconProvider : public QFileIconProvider {
public:
    PlainFileIconProvider()
        : m_folder(QFileIconProvider::icon(Folder)),
          m_file(QFileIconProvider::icon(File)),
          m_drive(QFileIconProvider::icon(Drive)) {}

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return m_drive;
        return info.isDir() ? m_folder : m_file;
    }
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QStringLiteral("Drive");
        if (info.isDir()) return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File")
                                : suffix.toUpper() + QStringLiteral(" File");
    }

private:
    QIcon m_folder, m_file, m_drive;
};

// Set-up shared by the file dialogs and the folder picker: the toolkit's own dialog (the same
// on every desktop), no settings, no content sniffing.
void PrepareDialog(QFileDialog& dialog, QFileDialog::Options options) {
    static PlainFileIconProvider* provider =
        new PlainFileIconProvider;  // lives as long as the program
    dialog.setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(provider);
}

std::optional<QString> AskUser(const FileDialogRequest& r) {
    KeepNoToolkitSettings();
    QFileDialog dialog(r.owner);
    dialog.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode((r.open && (r.flags & kOfnFileMustExist)) ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
    // The choices read exactly as named: the toolkit shows only the name part of each filter.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (!(r.flags & kOfnOverwritePrompt)) options |= QFileDialog::DontConfirmOverwrite;
    if (r.flags & kOfnReadOnly) options |= QFileDialog::ReadOnly;
    PrepareDialog(dialog, options);
    if (!r.toolkit_filters.isEmpty()) dialog.setNameFilters(r.toolkit_filters);
    if (!r.file_name.isEmpty()) dialog.selectFile(r.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

}  // namespace

CFileDialog::CFileDialog(bool open, const QString& default_extension, const QString& file_name,
                         unsigned flags, const QString& filter, QWidget* parent)
    : m_open(open),
      m_default_extension(default_extension),
      m_file_name(file_name),
      m_flags(flags),
      m_parent(parent) {
    for (const korvane::FileFilter& f : korvane::parse_file_filters(filter.toStdString())) {
        m_name_filters << QString::fromStdString(f.name);
        m_toolkit_filters << QString::fromStdString(korvane::to_name_filter(f));
    }
}

int CFileDialog::DoModal() {
    const FileDialogRequest request{m_open,         m_default_extension, m_file_name, m_flags,
                                    m_name_filters, m_toolkit_filters,   m_parent};
    std::optional<QString> chosen = FileHook() ? FileHook()(request) : AskUser(request);
    if (!chosen || chosen->isEmpty()) return kIdCancel;

    // A name typed without an extension gets the default one, except in the open dialog when a
    // file of exactly that name exists: "sample" or ".bashrc" opens that file, not a new empty
    // "sample.pdf".
    QString path = *chosen;
    if (!(m_open && QFileInfo::exists(path)))
        path = QString::fromStdString(korvane::add_default_extension(
            chosen->toStdString(), m_default_extension.toStdString()));
    path = QFileInfo(path).absoluteFilePath();
    if ((m_flags & kOfnPathMustExist) && !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        ShowMessageBox(m_parent, UiText("路径不存在: %1").arg(QDir::toNativeSeparators(path)),
                       UiText(m_open ? "打开" : "另存为"), kMbOk | kMbIconWarning);
        return kIdCancel;
    }
    if (m_open && (m_flags & kOfnFileMustExist) && !QFileInfo::exists(path)) return kIdCancel;
    m_path = QDir::toNativeSeparators(path);
    return kIdOk;
}

QString CFileDialog::GetFileName() const {
    return QFileInfo(m_path).fileName();
}

void SetFileDialogHook(FileDialogHook hook) {
    FileHook() = std::move(hook);
}

std::optional<QString> BrowseForFolder(QWidget* owner, const QString& title) {
    if (FolderHook()) return FolderHook()(owner, title);
    KeepNoToolkitSettings();
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    PrepareDialog(dialog, QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString dir = dialog.selectedFiles().first();
    if (dir.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dir);
}

void SetFolderPickerHook(FolderPickerHook hook) {
    FolderHook() = std::move(hook);
}
