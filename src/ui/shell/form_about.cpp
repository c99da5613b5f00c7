/*
 * Builds the about dialog, which has two tabs. The Version tab shows two window pictures and a
 * read-only monospace memo. The Directories tab shows each local folder or file the program uses
 * in a read-only line edit. Each path row built by add_group gets a button that hands its path to
 * the desktop and is coloured once by mark_missing_path; the Windows version row gets neither.
 * show_about runs the dialog modally, with only the Cancel button visible, and rejecting ends the
 * run.
 */
#include "form_about.h"

#include "ui/common/form_style.h"
#include "ui/common/image_list.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include "model/app_settings.h"
#include "model/version_text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

enum class t_path_kind { folder, file, none };

// Strips every trailing "/" but keeps a lone root, so "/opt/app//" becomes "/opt/app" while "/"
// stays "/".
QString without_trailing_delimiter(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The all-users configuration folder of this desktop: the first system entry of the XDG
// configuration search path.
QString global_config_folder()
{
    // Qt lists the writable user folder first, so index 1 is the first system folder; with only
    // the user entry present, "/etc/xdg" is used.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    return folders.size() > 1 ? folders.at(1) : QStringLiteral("/etc/xdg");
}

// A folder opens in the file browser, a file with the program the desktop gives its kind: both
// are the desktop's answer to the path's local file URL.
void show_contents(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

Tform_about::Tform_about(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("form_about"));
    resize(543, 529);
    // CustomizeWindowHint with only the title hint drops the default title-bar buttons, which
    // leaves Cancel to close the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    apply_form_style(this, 0);
    setWindowTitle(QStringLiteral("About: ") + get_version_text());

    auto *layout = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);

    auto *version_tab = new QWidget;
    auto *version_layout = new QVBoxLayout(version_tab);
    auto *pictures = new QHBoxLayout;
    // The server and log pictures sit side by side at 48 by 48 pixels, and the stretch after them
    // keeps them at the left.
    for (t_window_picture picture : {t_window_picture::server, t_window_picture::log}) {
        auto *label = new QLabel(version_tab);
        label->setPixmap(window_picture(picture).pixmap(48, 48));
        pictures->addWidget(label);
    }
    pictures->addStretch();
    version_layout->addLayout(pictures);
    m_version_info = named(new QPlainTextEdit(version_tab), "m_version_info");
    m_version_info->setReadOnly(true);
    m_version_info->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The Monospace style hint lets Qt fall back to another fixed-width font when Courier New is
    // missing, which keeps the colons of "Version  : " and "Filename : " lined up.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    m_version_info->setFont(mono);
    version_layout->addWidget(m_version_info);
    PageControl1->addTab(version_tab, QStringLiteral("Version"));

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *groups = new QWidget;
    auto *groups_layout = new QVBoxLayout(groups);
    scroll->setWidget(groups);
    PageControl1->addTab(scroll, QStringLiteral("Directories"));

    const TConfigurations &settings = app_configurations();
    // Each row is a group box holding a read-only edit named for its member pointer. Folder and
    // file rows also get a button, whose click reads the edit's text at that moment, and are
    // coloured once here; they are not recoloured later. The edit is returned so each call below
    // can fill its member.
    const auto add_group = [&](const QString &caption, const QString &object_name, const QString &path,
                               t_path_kind kind) {
        auto *box = new QGroupBox(caption, groups);
        auto *row = new QHBoxLayout(box);
        auto *edit = new QLineEdit(path, box);
        edit->setObjectName(object_name);
        edit->setReadOnly(true);
        row->addWidget(edit);
        if (kind != t_path_kind::none) {
            auto *button = new QToolButton(box);
            button->setAutoRaise(true);
            button->setIcon(button->style()->standardIcon(QStyle::SP_DirOpenIcon));
            button->setToolTip(QStringLiteral("Show Contents"));
            connect(button, &QToolButton::clicked, this, [edit] { show_contents(edit->text()); });
            row->addWidget(button);
            mark_missing_path(edit, kind == t_path_kind::file);
        }
        groups_layout->addWidget(box);
        return edit;
    };
    eExePath = add_group(QStringLiteral("Program Directory"), QStringLiteral("eExePath"),
                         without_trailing_delimiter(QCoreApplication::applicationDirPath()), t_path_kind::folder);
    eGlobalConfigPath_F = add_group(QStringLiteral("User  Config Dir"), QStringLiteral("eGlobalConfigPath_F"),
                                    QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                    t_path_kind::folder);
    eGlobalConfigPath = add_group(QStringLiteral("Global Config Dir"), QStringLiteral("eGlobalConfigPath"),
                                  global_config_folder(), t_path_kind::folder);
    eUserConfigPath = add_group(QStringLiteral("User Configuration File"), QStringLiteral("eUserConfigPath"),
                                settings.config_file, t_path_kind::file);
    eResourcesPath = add_group(QStringLiteral("Resources Path"), QStringLiteral("eResourcesPath"),
                               settings.resources_folder, t_path_kind::folder);
    eUserDir = add_group(QStringLiteral("User Directory"), QStringLiteral("eUserDir"), QDir::homePath(),
                         t_path_kind::folder);
    eDocumentsFolder = add_group(QStringLiteral("Documents Folder"), QStringLiteral("eDocumentsFolder"),
                                 settings.documents_folder, t_path_kind::folder);
    eTempDirectory = add_group(QStringLiteral("Temp Directory"), QStringLiteral("eTempDirectory"), QDir::tempPath(),
                               t_path_kind::folder);
    // The version is shown as "major.minor" from the settings, for example 6 and 1 give "6.1";
    // kind none gives it no button and no colouring.
    eWindowsVersion = add_group(QStringLiteral("Windows Version (for windows platforms only)"),
                                QStringLiteral("eWindowsVersion"),
                                QStringLiteral("%1.%2").arg(settings.windows_major).arg(settings.windows_minor),
                                t_path_kind::none);
    groups_layout->addStretch();

    auto *bottom = new QWidget(this);
    auto *pnlModal = new QWidget(bottom);
    btnOk = named(new QPushButton(QStringLiteral("&OK"), pnlModal), "btnOk");
    // OK is made so arrange_modal_buttons can lay out both buttons, but only Cancel is visible,
    // and its reject ends exec.
    btnOk->hide();
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), pnlModal), "btnCancel");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    arrange_modal_buttons(btnOk, btnCancel, pnlModal);
    layout->addWidget(bottom);

    // Opens on the Version tab even though the Directories tab was added last.
    PageControl1->setCurrentIndex(0);
    fill_version_memo();
    centre_on_screen(this);
}

// The check follows the kind, so a folder standing at a file row's path is still red, and an empty
// path is neither file nor folder and shows red. The colours are fixed black and red, not taken
// from the style.
void Tform_about::mark_missing_path(QLineEdit *edit, bool is_file)
{
    const QFileInfo info(edit->text());
    const bool exists = is_file ? info.isFile() : info.isDir();
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, exists ? QColor(0, 0, 0) : QColor(255, 0, 0));
    edit->setPalette(palette);
}

void Tform_about::fill_version_memo()
{
    // Clearing first keeps a second call from adding the two lines again.
    m_version_info->clear();
    m_version_info->appendPlainText(QStringLiteral("Version  : ") + get_version_text());
    m_version_info->appendPlainText(QStringLiteral("Filename : ")
                                    + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

void show_about()
{
    // The dialog has no parent and lives on the stack, so it is freed when exec returns.
    Tform_about about;
    about.exec();
}
