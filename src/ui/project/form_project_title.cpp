/*
 * Runs the modal dialog in which a new project's title is entered. The edit lowers the case of the
 * input as it is typed. OK stays enabled only while is_valid_project_title accepts the text, and
 * accept repeats that check, so any route that calls accept still cannot close the dialog with an
 * invalid title. execute seeds the edit from the request and writes the title back only on OK.
 */
#include "form_project_title.h"

#include "ui/common/dialog_window.h"
#include "ui/common/named_child.h"

#include "model/ui_services.h"
#include "project/project_title.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_project_title::Tfrm_project_title()
{
    prepare_dialog_window(this, "frm_project_title", QStringLiteral("Project Title"), 2);
    auto *layout = new QVBoxLayout(this);
    auto *group = named(new QGroupBox(QStringLiteral("Project Title"), this), "gb_project_title");
    auto *group_layout = new QVBoxLayout(group);
    auto *label = new QLabel(project_title_rule_text(), group);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    le_title = named(new QLineEdit(group), "le_title");
    label->setBuddy(le_title);
    group_layout->addWidget(label);
    group_layout->addWidget(le_title);
    layout->addWidget(group);

    const t_ok_cancel_row buttons = add_ok_cancel_row(*this, *layout);
    btn_ok = buttons.ok;
    // textEdited fires only for user edits, not for setText, so the lowering done in title_changed
    // does not trigger itself again.
    connect(le_title, &QLineEdit::textEdited, this, [this] { title_changed(); });
}

void Tfrm_project_title::title_changed()
{
    const QString lower = le_title->text().toLower();
    if (lower != le_title->text()) {
        // setText moves the cursor to the end; restoring the saved position lets typing in the
        // middle of the title continue where it was.
        const int position = le_title->cursorPosition();
        le_title->setText(lower);
        le_title->setCursorPosition(position);
    }
    btn_ok->setEnabled(is_valid_project_title(le_title->text()));
}

void Tfrm_project_title::accept()
{
    if (!is_valid_project_title(le_title->text()))
        return;
    QDialog::accept();
}

bool Tfrm_project_title::execute(t_project_title_request &request)
{
    le_title->setText(request.title);
    // The edit is seeded with setText, which emits no textEdited, so the OK state must be set here
    // by hand rather than by title_changed.
    btn_ok->setEnabled(is_valid_project_title(le_title->text()));
    le_title->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    request.title = le_title->text();
    return true;
}

bool execute_project_title(t_project_title_request &request)
{
    Tfrm_project_title dialog;
    return dialog.execute(request);
}
