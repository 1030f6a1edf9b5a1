#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/file_filter.h"
#include "platform/ui/MessageBox.h"

namespace {

FileDialogHook& FileHook() {
    static FileDialogHook hook;
    return hook;
}

FolderPickerHook& FolderHook() {
    static FolderPickerHook hook;
    return hook;
}

QStringList ToNameFilters(const QString& filter) {
    QStringList out;
    for (const korvane::FileFilter& f : korvane::parse_file_filters(filter.toStdString()))
        out << QString::fromStdString(korvane::to_name_filter(f));
    return out;
}

std::optional<QString> AskUser(const FileDialogRequest& r) {
    QFileDialog dialog(r.owner);
    dialog.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode((r.open && (r.flags & kOfnFileMustExist)) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if (!(r.flags & kOfnOverwritePrompt)) options |= QFileDialog::DontConfirmOverwrite;
    if (r.flags & kOfnReadOnly) options |= QFileDialog::ReadOnly;
    dialog.setOptions(options);
    if (!r.name_filters.isEmpty()) dialog.setNameFilters(r.name_filters);
    if (!r.file_name.isEmpty()) dialog.selectFile(r.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

}  // namespace

CFileDialog::CFileDialog(bool open, const QString& default_extension, const QString& file_name, unsigned flags,
                         const QString& filter, QWidget* parent)
    : m_open(open),
      m_default_extension(default_extension),
      m_file_name(file_name),
      m_flags(flags),
      m_name_filters(ToNameFilters(filter)),
      m_parent(parent) {}

int CFileDialog::DoModal() {
    const FileDialogRequest request{m_open, m_default_extension, m_file_name, m_flags, m_name_filters, m_parent};
    std::optional<QString> chosen = FileHook() ? FileHook()(request) : AskUser(request);
    if (!chosen || chosen->isEmpty()) return kIdCancel;

    // A name typed without an extension gets the default one, except in the open dialog when a
    // file of exactly that name exists: "sample" or ".bashrc" opens that file, not a new empty
    // "sample.pdf".
    QString path = *chosen;
    if (!(m_open && QFileInfo::exists(path)))
        path = QString::fromStdString(
            korvane::add_default_extension(chosen->toStdString(), m_default_extension.toStdString()));
    path = QFileInfo(path).absoluteFilePath();
    if ((m_flags & kOfnPathMustExist) && !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        ShowMessageBox(m_parent, QStringLiteral("路径不存在: %1").arg(QDir::toNativeSeparators(path)),
                       m_open ? QStringLiteral("打开") : QStringLiteral("另存为"), kMbOk | kMbIconWarning);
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
    const QString dir = QFileDialog::getExistingDirectory(owner, title, QString(),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dir.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dir);
}

void SetFolderPickerHook(FolderPickerHook hook) {
    FolderHook() = std::move(hook);
}
