/*
 * Builds the find and replace panel and turns its three actions into calls of the on_search event.
 * Each action reads both history boxes and the option controls, ORs the controls' flags with its
 * own replace flag and hands them to on_search. The result sets the status label, and the texts
 * used are then added to the boxes' drop-down lists. update_actions runs on every edit of the
 * search box and keeps the actions enabled only while that box holds text.
 */
#include "frame_find_replace.h"

#include "ui/common/image_list.h"
#include "ui/common/named_child.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Indices passed to image_list_icon for the three actions' pictures.
constexpr int find_next_image = 414;
constexpr int replace_image = 164;
constexpr int replace_all_image = 509;
// Both grids use these, so the find rows and the option rows share the same 4-pixel inset and gap.
constexpr QMargins compact_margins(4, 4, 4, 4);
constexpr int compact_spacing = 4;

QComboBox *history_box(QWidget *parent, const char *name)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert); // the history grows only by the actions
    // Expanding lets the box fill its stretched grid column, and Fixed keeps it one line high.
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

QLabel *buddy_label(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

QToolButton *action_button(QAction *action, QWidget *parent, const char *name)
{
    auto *button = named(new QToolButton(parent), name);
    // The button follows the action's text, icon and enabled state, so when update_actions
    // disables the action, the button is disabled too.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Appends the text to the box's history unless it is already there (letter case counts); an
// empty text is a text like any other.
void remember(QComboBox *box, const QString &text)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text)
            return;
    }
    // New texts go to the end, so the list is in order of first use with the oldest at the top; a
    // repeated text keeps its old place.
    box->addItem(text);
}

} // namespace

Tf_fr_find_replace::Tf_fr_find_replace(QWidget *owner)
    : QWidget(owner)
{
    ac_find_next = named(new QAction(image_list_icon(find_next_image), tr("Find next (F3)"), this), "ac_find_next");
    ac_find_next->setShortcut(QKeySequence(Qt::Key_F3));
    ac_replace = named(new QAction(image_list_icon(replace_image), tr("&Replace"), this), "ac_replace");
    ac_replace_all = named(new QAction(image_list_icon(replace_all_image), tr("Replace all"), this), "ac_replace_all");
    // Find next adds no flag and leaves the replacement history alone; the two replace actions add
    // their own flag and also remember the replacement text.
    connect(ac_find_next, &QAction::triggered, this, [this] { search({}, false); });
    connect(ac_replace, &QAction::triggered, this, [this] { search(t_search_option::replace, true); });
    connect(ac_replace_all, &QAction::triggered, this, [this] { search(t_search_option::replace_all, true); });

    // Two rows, so that the panel fits the low bottom area of a project window: each text with
    // its buttons (captions beside their pictures) on the left, the options on the right.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The single tab holds the grid. Row 0 has the find text and Find next, which spans both
    // button columns; row 1 has the replacement with Replace and Replace all; row 2 has the hidden
    // prompt box and the status label.
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    auto *tab_find = named(new QWidget(PageControl1), "tab_find");
    auto *find_layout = new QGridLayout(tab_find);
    find_layout->setContentsMargins(compact_margins);
    find_layout->setVerticalSpacing(compact_spacing);
    cb_find = history_box(tab_find, "cb_find");
    cb_replace_text = history_box(tab_find, "cb_replace_text");
    cb_prompt_on_replace = named(new QCheckBox(tr("Pro&mpt on replace"), tab_find), "cb_prompt_on_replace");
    cb_prompt_on_replace->hide();
    find_layout->addWidget(buddy_label(tr("Text to f&ind"), cb_find, tab_find), 0, 0);
    find_layout->addWidget(cb_find, 0, 1);
    find_layout->addWidget(action_button(ac_find_next, tab_find, "btn_find_next"), 0, 2, 1, 2);
    find_layout->addWidget(buddy_label(tr("Replace with"), cb_replace_text, tab_find), 1, 0);
    find_layout->addWidget(cb_replace_text, 1, 1);
    find_layout->addWidget(action_button(ac_replace, tab_find, "btn_replace"), 1, 2);
    find_layout->addWidget(action_button(ac_replace_all, tab_find, "btn_replace_all"), 1, 3);
    find_layout->addWidget(cb_prompt_on_replace, 2, 1);
    lbl_search_status = named(new QLabel(tab_find), "lbl_search_status");
    find_layout->addWidget(lbl_search_status, 2, 2, 1, 2);
    // Only column 1 stretches, so the text boxes take the spare width; the empty stretching row 3
    // keeps rows 0 to 2 packed at the top.
    find_layout->setColumnStretch(1, 1);
    find_layout->setRowStretch(3, 1);
    PageControl1->addTab(tab_find, tr("Current file"));
    // Stretch 1 gives the tab widget the spare width, while the options panel keeps its own size.
    layout->addWidget(PageControl1, 1);

    auto *Panel1 = named(new QWidget(this), "Panel1");
    auto *options_layout = new QGridLayout(Panel1);
    options_layout->setContentsMargins(compact_margins);
    options_layout->setVerticalSpacing(compact_spacing);
    cb_whole_word_only = named(new QCheckBox(tr("&Whole words only"), Panel1), "cb_whole_word_only");
    cb_case_sensitve = named(new QCheckBox(tr("&Case sensitive"), Panel1), "cb_case_sensitve");
    cb_search_from_top = named(new QCheckBox(tr("Search from t&op"), Panel1), "cb_search_from_top");
    cb_direction = named(new QComboBox(Panel1), "cb_direction");
    // Index 0 is Forward and index 1 is Backward; search_options tests for index 1 to set the
    // backwards flag, so this order must stay.
    cb_direction->addItems({tr("Forward"), tr("Backward")});
    cb_direction->setCurrentIndex(0);
    auto *direction = new QHBoxLayout;
    direction->addWidget(buddy_label(tr("&Direction"), cb_direction, Panel1));
    direction->addWidget(cb_direction, 1);
    options_layout->addWidget(cb_whole_word_only, 0, 0);
    options_layout->addWidget(cb_case_sensitve, 0, 1);
    options_layout->addWidget(cb_search_from_top, 1, 0);
    options_layout->addLayout(direction, 1, 1);
    options_layout->setRowStretch(2, 1);
    layout->addWidget(Panel1);

    // This runs on each keystroke and on each pick from the history; the direct call after it sets
    // the starting state, which is disabled because the new box is empty.
    connect(cb_find, &QComboBox::editTextChanged, this, &Tf_fr_find_replace::update_actions);
    update_actions();
}

Tf_fr_find_replace::~Tf_fr_find_replace() = default;

t_search_options Tf_fr_find_replace::search_options() const
{
    // find_continue is always set, and then each checked control adds its flag. Example: with Case
    // sensitive checked and Backward chosen, the result is find_continue | match_case | backwards
    // = 0x805.
    t_search_options options = t_search_option::find_continue;
    if (cb_case_sensitve->isChecked())
        options |= t_search_option::match_case;
    if (cb_whole_word_only->isChecked())
        options |= t_search_option::whole_word;
    if (cb_direction->currentIndex() == 1)
        options |= t_search_option::backwards;
    if (cb_search_from_top->isChecked())
        options |= t_search_option::entire_scope;
    return options;
}

QString Tf_fr_find_replace::status_text() const
{
    return lbl_search_status->text();
}

void Tf_fr_find_replace::focus_search_text()
{
    // After the focus moves, the previous search text is selected so the user can type over it at
    // once.
    cb_find->setFocus(Qt::ShortcutFocusReason);
    cb_find->lineEdit()->selectAll();
}

void Tf_fr_find_replace::search(t_search_options extra, bool remember_replacement)
{
    // The texts as they were asked for: the search may move the focus or change the boxes.
    const QString find = cb_find->currentText();
    const QString replacement = cb_replace_text->currentText();
    // Without a handler nothing happens: the status label and both histories stay as they were.
    if (!on_search)
        return;
    // The controls' flags are ORed with the action's extra flag, so a replace call carries the
    // search options as well.
    const bool found = on_search(find, replacement, search_options() | extra);
    // An empty text clears an earlier "Not found" once a search succeeds.
    lbl_search_status->setText(found ? QString() : tr("Not found"));
    // The find text is remembered whether or not it was found.
    remember(cb_find, find);
    if (remember_replacement)
        remember(cb_replace_text, replacement);
}

void Tf_fr_find_replace::update_actions()
{
    // Any non-empty text counts, even spaces; while the box is empty, the F3 shortcut goes dead
    // along with its action.
    const bool has_text = !cb_find->currentText().isEmpty();
    for (QAction *action : {ac_find_next, ac_replace, ac_replace_all})
        action->setEnabled(has_text);
}
