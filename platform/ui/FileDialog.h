// File open/save dialogs taking classic filter strings, and a folder picker.
//
//   CFileDialog dlg(true, ".pdf", "", kOfnHideReadOnly | kOfnPathMustExist,
//                   "(*.pdf)|*.pdf|(*.*)|*.*||", this);
//   if (dlg.DoModal() == kIdOk) use(dlg.GetPathName());
//
//   if (auto folder = BrowseForFolder(this, "选择目标目录：")) use(*folder);
//
// The default extension is added when the chosen name has none. With kOfnPathMustExist a name
// in a folder that does not exist is refused (a notice, then the dialog counts as cancelled).
// Without kOfnOverwritePrompt an existing file is chosen without a question.
//
// The dialogs keep nothing between runs: they neither read nor write the toolkit's settings file
// (history, last folder, view mode), so every run starts them the same way. They never read a
// file's content to describe it, so listing or completing a folder such as /proc, where reading
// an entry can block for good, cannot hold up the window.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/control_table.h"

class QWidget;

inline constexpr unsigned kOfnReadOnly = 0x1;
inline constexpr unsigned kOfnOverwritePrompt = 0x2;
inline constexpr unsigned kOfnHideReadOnly = 0x4;
inline constexpr unsigned kOfnPathMustExist = 0x800;
inline constexpr unsigned kOfnFileMustExist = 0x1000;

class CFileDialog {
public:
    CFileDialog(bool open, const QString& default_extension = QString(),
                const QString& file_name = QString(),
                unsigned flags = kOfnHideReadOnly | kOfnOverwritePrompt,
                const QString& filter = QString(), QWidget* parent = nullptr);

    int DoModal();  // kIdOk or kIdCancel
    QString GetPathName() const { return m_path; }
    QString GetFileName() const;
    QStringList NameFilters() const { return m_name_filters; }  // the choices, as shown

private:
    bool m_open;
    QString m_default_extension;
    QString m_file_name;
    unsigned m_flags;
    QStringList m_name_filters;
    QStringList m_toolkit_filters;
    QWidget* m_parent;
    QString m_path;
};

// What a file dialog was asked to show; the test hook gets it and answers with the name the
// user "typed" (the default extension is then added as for a real answer), or nothing to cancel.
struct FileDialogRequest {
    bool open;
    QString default_extension;
    QString file_name;
    unsigned flags;
    QStringList name_filters;     // the choices, exactly as the filter string names them
    QStringList toolkit_filters;  // the same choices with their patterns, for the toolkit
    QWidget* owner;
};
using FileDialogHook = std::function<std::optional<QString>(const FileDialogRequest&)>;
void SetFileDialogHook(FileDialogHook hook);

// A folder (its full path), or nothing when the user cancels.
std::optional<QString> BrowseForFolder(QWidget* owner, const QString& title);
using FolderPickerHook =
    std::function<std::optional<QString>(QWidget* owner, const QString& title)>;
void SetFolderPickerHook(FolderPickerHook hook);
