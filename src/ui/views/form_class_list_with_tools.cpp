/*
 * Builds the two modal windows around a Tfr_class_list_with_tools frame, and the functions that
 * run them. The base window makes the frame and routes its open and select events to virtual
 * handlers. The chooser enables OK from the selection and accepts on an open, while the listing
 * only shows the node with a Close button. choose_from_list runs the chooser and gathers the
 * selected objects once the user accepts.
 */
#include "form_class_list_with_tools.h"

#include "frame_class_list_with_tools.h"
#include "ui/common/form_style.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include "model/node_able.h"
#include "tables/display_text.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Stretch 1 gives the list the window's spare height above the button row.
QWidget *list_panel(QWidget *window, QVBoxLayout *layout)
{
    auto *panel = named(new QWidget(window), "pnl_list");
    layout->addWidget(panel, 1);
    return panel;
}

} // namespace

Tfrm_class_list_with_tools::Tfrm_class_list_with_tools(QWidget *parent)
    : QDialog(parent)
{
    // The window gets a title bar, a system menu and a close button, with no minimise or maximise
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(520, 440);
}

void Tfrm_class_list_with_tools::create_list_frame(QWidget *panel)
{
    // The lambdas call the virtual handlers, so a derived window must call this from its own
    // constructor after the state those handlers touch exists; the chooser makes ac_ok before
    // calling it.
    m_list_frame = Tfr_class_list::create_with_events<Tfr_class_list_with_tools>(
        panel, [this](t_list_able *object) { on_item_opened(object); },
        [this](t_list_able *object) { on_item_selected(object); });
}

t_list_able *Tfrm_class_list_with_tools::selected_node() const
{
    // Null until create_list_frame has run.
    return m_list_frame ? m_list_frame->get_selected_object() : nullptr;
}

Tfrm_class_list_with_tools_choice::Tfrm_class_list_with_tools_choice(t_node_able *node)
{
    setObjectName(QStringLiteral("frm_class_list_with_tools_choice"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = named(new QLabel(QStringLiteral("Select an item from the list below."), this), "pnl_heading");
    QFont bold(QStringLiteral("Verdana"));
    bold.setPixelSize(20);
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    QWidget *panel = list_panel(this, layout);

    auto *bottom = new QFrame(this);
    auto *buttons = new QWidget(bottom);
    ac_ok = named(new QAction(QStringLiteral("OK"), this), "ac_ok");
    btnOk = named(new QPushButton(QStringLiteral("OK"), buttons), "btnOk");
    btnOk->setDefault(true);
    // The button only triggers the action. The action's handler accepts only while the action is
    // enabled, so opening a row cannot close the window while OK is off.
    connect(btnOk, &QPushButton::clicked, ac_ok, &QAction::trigger);
    connect(ac_ok, &QAction::triggered, this, [this] {
        if (ac_ok->isEnabled())
            accept();
    });
    // Keeps the button's enabled state equal to the action's on every change.
    connect(ac_ok, &QAction::changed, this, [this] { btnOk->setEnabled(ac_ok->isEnabled()); });
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btnCancel");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    arrange_modal_buttons(btnOk, btnCancel, buttons);
    layout->addWidget(bottom);

    apply_form_style(this, 2);
    setAutoFillBackground(true);
    QPalette sky_blue = palette();
    sky_blue.setColor(QPalette::Window, color_from_bgr(0xF0CAA6));
    setPalette(sky_blue);
    setWindowTitle(QStringLiteral("Select from list : ") + (node ? display_safe_text(node->name()) : QString()));

    // OK starts off and is set from the frame's selection once the node is loaded, whatever
    // selection events set_node fired along the way.
    ac_ok->setEnabled(false);
    create_list_frame(panel);
    list_frame()->set_node(node);
    ac_ok->setEnabled(selected_node() != nullptr);
    centre_on_screen(this);
}

void Tfrm_class_list_with_tools_choice::on_item_selected(t_list_able *object)
{
    ac_ok->setEnabled(object != nullptr);
}

void Tfrm_class_list_with_tools_choice::on_item_opened(t_list_able *)
{
    ac_ok->trigger(); // closes with OK when OK is enabled
}

Tfrm_class_list_with_tools_list_only::Tfrm_class_list_with_tools_list_only(t_node_able *node)
{
    setObjectName(QStringLiteral("frm_class_list_with_tools_list_only"));
    auto *layout = new QVBoxLayout(this);
    QWidget *panel = list_panel(this, layout);
    auto *bottom = new QFrame(this);
    auto *buttons = new QWidget(bottom);
    btn_close = named(new QPushButton(QStringLiteral("&Close"), buttons), "btn_close");
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btnCancel");
    // Cancel is laid out by arrange_modal_buttons but hidden, which leaves Close as the only
    // visible button.
    btnCancel->hide();
    arrange_modal_buttons(btn_close, btnCancel, buttons);
    layout->addWidget(bottom);
    setWindowTitle(QStringLiteral("Listing : ") + (node ? display_safe_text(node->name()) : QString()));
    apply_form_style(this, 0);
    create_list_frame(panel);
    list_frame()->show_node(node);
}

std::optional<t_list_choice> choose_from_list(t_node_able *node, const t_list_able *preselected)
{
    Tfrm_class_list_with_tools_choice chooser(node);
    chooser.list_frame()->select_object(preselected);
    // Focus goes to the frame's tree, found by its object name, so the keyboard works in the list
    // at once.
    chooser.findChild<QTreeWidget *>(QStringLiteral("lv_class_list"))->setFocus();
    // A cancel or a close gives nothing, even when rows were selected.
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    t_list_choice choice;
    choice.selected = chooser.selected_node();
    const Tfr_class_list_with_tools *list = chooser.list_frame();
    // Rows are taken in the frame's own selected order, at indices 0 to get_selected_count() - 1.
    for (int i = 0; i < list->get_selected_count(); ++i)
        choice.chosen.push_back(list->get_selected_item(i));
    return choice;
}

void show_list_only(t_node_able *node)
{
    Tfrm_class_list_with_tools_list_only listing(node);
    listing.findChild<QTreeWidget *>(QStringLiteral("lv_class_list"))->setFocus();
    // The result of exec is ignored; Close and the window's close button both simply end the
    // listing.
    listing.exec();
}
