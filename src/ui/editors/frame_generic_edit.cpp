/*
 * Builds the Name tab that the derived edit frames share, and moves an item's name and description
 * between that tab and the item, recolouring the name whenever it changes. The constructor creates
 * the tab control with the Name page first. Subclasses then add pages through add_form_tab, or add
 * groups below the description through the Name tab's layout. load_item fills the controls and
 * then clears the modified mark, because setting the texts fires the change handlers; save_item
 * writes the texts back. The free helpers give read-only edits a distinct background and keep a
 * line edit in lower case.
 */
#include "frame_generic_edit.h"

#include "ui/common/image_list.h"
#include "ui/common/named_child.h"
#include "ui/common/text_box.h"

#include "tables/utility_routines.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int frame_width = 460;
constexpr int frame_height = 320;

// A read-only edit takes the face colour of the platform's panels, so that it stands apart from
// the edits the user may type into on every window style.
template <class Edit>
void show_read_only(Edit *edit, bool read_only)
{
    edit->setReadOnly(read_only);
    // Only the Base role changes. It is taken from the application palette each time, Window when
    // read-only and Base otherwise, so switching back restores the platform's normal edit
    // background rather than an earlier altered one.
    QPalette palette = edit->palette();
    const QPalette platform = QApplication::palette();
    palette.setColor(QPalette::Base, platform.color(read_only ? QPalette::Window : QPalette::Base));
    edit->setPalette(palette);
}

} // namespace

void set_edit_read_only(QLineEdit *edit, bool read_only)
{
    show_read_only(edit, read_only);
}

void set_edit_read_only(QPlainTextEdit *edit, bool read_only)
{
    show_read_only(edit, read_only);
}

void set_edit_read_only(QAbstractSpinBox *edit, bool read_only)
{
    show_read_only(edit, read_only);
}

void force_lower_case(QLineEdit *edit)
{
    // textEdited fires only for user input and not for setText, so the setText below does not
    // re-enter this handler. The equality check skips texts that are already lower case. For
    // example, typing "A" after "ab" gives "abA", which is rewritten to "aba".
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString lower = text.toLower();
        if (lower == text)
            return;
        // setText moves the cursor to the end, so the position is saved and restored; in the
        // example above it stays at 3.
        const int cursor = edit->cursorPosition();
        edit->setText(lower);
        edit->setCursorPosition(cursor);
    });
}

Tfr_generic_edit::Tfr_generic_edit(QWidget *parent)
    : Tfr_listable_edit_base(parent)
{
    setObjectName(QStringLiteral("fr_generic_edit"));
    resize(frame_width, frame_height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Subclasses add their tabs after this constructor has run, so the Name tab is always index 0,
    // which prepare selects.
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);

    tab_title = named(new QWidget, "tab_title");
    m_name_layout = new QVBoxLayout(tab_title);
    lbl_name = named(new QLabel(QStringLiteral("Name is lowercase and must begin with letter, can contain digits and "
                                               "underscore."),
                                tab_title),
                     "lbl_name");
    lbl_name->setWordWrap(true);
    m_name_layout->addWidget(lbl_name);
    auto *name_row = new QHBoxLayout;
    img_icon = named(new QLabel(tab_title), "img_icon");
    img_icon->setFixedSize(16, 16);
    name_row->addWidget(img_icon);
    e_name = named(new QLineEdit(tab_title), "e_name");
    name_row->addWidget(e_name, 1);
    m_name_layout->addLayout(name_row);
    m_name_layout->addWidget(new QLabel(QStringLiteral("Description"), tab_title));
    m_description = named(new t_text_box(tab_title), "m_description");
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_name_layout->addWidget(m_description, 1);
    PageControl1->addTab(tab_title, QStringLiteral("Name"));

    // textChanged also fires on programmatic loads, which is why load_item clears the mark
    // afterwards. name_changed is virtual, so a subclass may replace both the marking and the
    // recolouring.
    connect(e_name, &QLineEdit::textChanged, this, [this] { name_changed(); });
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] { mark_modified(); });
}

QFormLayout *Tfr_generic_edit::add_form_tab(const QString &caption, const char *name)
{
    auto *tab = named(new QWidget, name);
    auto *form = new QFormLayout(tab);
    PageControl1->addTab(tab, caption);
    return form;
}

void Tfr_generic_edit::load_item()
{
    t_list_able *shown = item();
    if (!shown)
        return;
    // The icon is looked up in the shared image list by the item's index. It becomes the hosting
    // window's icon only when the frame sits inside some other top-level window.
    const QIcon icon = image_list_icon(shown->image_index());
    img_icon->setPixmap(icon.pixmap(16, 16));
    if (QWidget *window = this->window(); window && window != this)
        window->setWindowIcon(icon);
    e_name->setText(shown->name());
    m_description->setPlainText(shown->description());
    set_modified(false); // the texts passed through the change handlers
}

void Tfr_generic_edit::name_changed()
{
    mark_modified();
    recolour_name();
}

void Tfr_generic_edit::recolour_name()
{
    QPalette palette = e_name->palette();
    // An empty name is never painted red, whatever is_valid returns for it; any other text that
    // fails is_identifier is painted red.
    const bool wrong = !e_name->text().isEmpty() && !is_valid();
    palette.setColor(QPalette::Text, wrong ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    e_name->setPalette(palette);
}

void Tfr_generic_edit::update_controls()
{
    // set_item leaves editable false, so a freshly loaded item shows read-only until unlock.
    set_edit_read_only(e_name, !editable());
    set_edit_read_only(m_description, !editable());
}

void Tfr_generic_edit::prepare()
{
    PageControl1->setCurrentIndex(0);
}

bool Tfr_generic_edit::is_valid()
{
    // Validity depends only on the name text; the description never makes an item unsavable.
    return is_identifier(e_name->text());
}

void Tfr_generic_edit::unlock()
{
    // The flag must be set before update_controls, which reads it.
    set_editable(true);
    update_controls();
}

void Tfr_generic_edit::save_item()
{
    // Without an item nothing is written; the icon is never written back.
    if (t_list_able *edited = item()) {
        edited->set_name(e_name->text());
        edited->set_description(m_description->toPlainText());
    }
}
