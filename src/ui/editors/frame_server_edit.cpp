/*
 * Extends the generic frame with a server's hosting choice, address, transport, port,
 * implementation name and explorer flag. The hosting radio buttons switch a stacked page between
 * the external address form and a fixed in-process description. Any change to the address, port,
 * transport or hosting recomputes the read-only name through make_server_name. load_item fills
 * every control, recomputes the name and only then clears the modified mark. save_item writes a
 * fixed address whenever hosting is internal. snapshot_item adds the address, port and transport
 * to the base snapshot and restores them through set_address when they differ.
 */
#include "frame_server_edit.h"

#include "ui/common/named_child.h"

#include "model/ui_services.h"
#include "server/server_class.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int frame_width = 520;
constexpr int frame_height = 560;
// The fixed address and port that the in-process server is named and saved with.
const QString internal_address = QStringLiteral("127.0.0.1");
constexpr int internal_port = 55544;
// Indices into pg_mode, matching the order in which the pages are added below. The hosting button
// ids 0 and 1 follow the same order.
constexpr int page_external = 0;
constexpr int page_internal = 1;

} // namespace

Tfr_server_edit::Tfr_server_edit(QWidget *parent)
    : Tfr_generic_edit(parent)
{
    setObjectName(QStringLiteral("fr_server_edit"));
    resize(frame_width, frame_height);
    name_label()->setText(QStringLiteral("Name is calculated for you."));
    // Both start read-only. update_controls later opens the description only for an editable,
    // unconnected server; the name stays computed.
    set_edit_read_only(name_edit(), true);
    set_edit_read_only(description_edit(), true);
    description_edit()->setMaximumHeight(70);
    QVBoxLayout *tab = name_tab_layout();

    gb_hosting = named(new QGroupBox(QStringLiteral("Hosting"), name_tab()), "gb_hosting");
    auto *hosting = new QVBoxLayout(gb_hosting);
    RadioGroup1 = named(new QGroupBox(QStringLiteral("Select an option"), gb_hosting), "RadioGroup1");
    auto *options = new QGridLayout(RadioGroup1);
    m_hosting_buttons = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("External Program"), QStringLiteral("Internal Library")};
    // Each button's id equals its caption index, 0 for external and 1 for internal.
    // hosting_clicked, load_item and is_valid rely on that numbering.
    for (int i = 0; i < captions.size(); ++i) {
        auto *option = new QRadioButton(captions.at(i), RadioGroup1);
        m_hosting_buttons->addButton(option, i);
        options->addWidget(option, 0, i); // two columns
    }
    // Starts disabled; update_controls enables it only for an editable server that is not
    // connected.
    RadioGroup1->setEnabled(false);
    hosting->addWidget(RadioGroup1);
    // idClicked fires on clicks but not on the setChecked in load_item, so loading neither marks
    // the frame nor switches the page through this path.
    connect(m_hosting_buttons, &QButtonGroup::idClicked, this, &Tfr_server_edit::hosting_clicked);

    cb_is_active = named(new QCheckBox(QStringLiteral("Server Is connected - connection info cannot be modified"),
                                       gb_hosting),
                         "cb_is_active");
    cb_is_active->setEnabled(false);
    hosting->addWidget(cb_is_active);
    // The server's data version from its last ping, under a caption that says what the number is.
    auto *data_row = new QHBoxLayout;
    data_row->addWidget(named(new QLabel(QStringLiteral("Catalogue data version:"), gb_hosting),
                              "lbl_data_counter_caption"));
    lbl_data_counter = named(new QLabel(QStringLiteral(".."), gb_hosting), "lbl_data_counter");
    data_row->addWidget(lbl_data_counter, 1);
    hosting->addLayout(data_row);

    pg_mode = named(new QStackedWidget(gb_hosting), "pg_mode");
    tab_external = named(new QWidget, "tab_external");
    auto *external = new QVBoxLayout(tab_external);
    external->setContentsMargins(0, 0, 0, 0);
    auto *address_group = new QGroupBox(QStringLiteral("Nuvel Address"), tab_external);
    auto *address = new QFormLayout(address_group);
    e_address = named(new QLineEdit(address_group), "e_address");
    force_lower_case(e_address);
    set_edit_read_only(e_address, true);
    address->addRow(QStringLiteral("IP Address"), e_address);
    cb_transport = named(new QComboBox(address_group), "cb_transport");
    cb_transport->addItems({QStringLiteral("TCP"), QStringLiteral("HTTP")});
    cb_transport->setCurrentIndex(0);
    address->addRow(QStringLiteral("Transport"), cb_transport);
    se_port = named(new QSpinBox(address_group), "se_port");
    // This is the full 16-bit port range.
    se_port->setRange(0, 65535);
    set_edit_read_only(se_port, true);
    address->addRow(QStringLiteral("Port Number"), se_port);
    e_implementation_name = named(new QLineEdit(address_group), "e_implementation_name");
    set_edit_read_only(e_implementation_name, true);
    address->addRow(QStringLiteral("Implementation name"), e_implementation_name);
    external->addWidget(address_group);
    pg_mode->addWidget(tab_external);

    tab_internal = named(new QWidget, "tab_internal");
    auto *internal = new QVBoxLayout(tab_internal);
    auto *internal_text = new QLabel(QStringLiteral("Nuvel Server is running internally, as part of the IDE - using the "
                                                    "DLL version of the Nuvel design. The server starts/stops along "
                                                    "with the IDE."),
                                     tab_internal);
    internal_text->setWordWrap(true);
    internal->addWidget(internal_text);
    internal->addStretch();
    pg_mode->addWidget(tab_internal);
    hosting->addWidget(pg_mode);
    tab->addWidget(gb_hosting);

    auto *visual = named(new QGroupBox(QStringLiteral("Visual Settings"), name_tab()), "gb_visual_settings");
    auto *visual_layout = new QVBoxLayout(visual);
    cb_show_packages = named(new QCheckBox(QStringLiteral("Show Configurations In Explorer"), visual), "cb_show_packages");
    cb_show_packages->setChecked(true);
    cb_show_packages->setEnabled(false);
    visual_layout->addWidget(cb_show_packages);
    tab->addWidget(visual);

    gb_guid = named(new QGroupBox(QStringLiteral("GUID"), name_tab()), "gb_guid");
    auto *guid_layout = new QVBoxLayout(gb_guid);
    lbl_guid = named(new QLabel(gb_guid), "lbl_guid");
    guid_layout->addWidget(lbl_guid);
    // The GUID box stays hidden, although lbl_guid is still filled on each load.
    gb_guid->hide();
    tab->addWidget(gb_guid);

    // Address, port and transport feed the computed name, so they also refresh it. The
    // implementation name and the explorer flag only mark the frame.
    const auto address_changed = [this] {
        mark_modified();
        refresh_name();
    };
    connect(e_address, &QLineEdit::textChanged, this, address_changed);
    connect(se_port, &QSpinBox::valueChanged, this, address_changed);
    connect(cb_transport, &QComboBox::currentIndexChanged, this, address_changed);
    connect(e_implementation_name, &QLineEdit::textChanged, this, [this] { mark_modified(); });
    connect(cb_show_packages, &QCheckBox::toggled, this, [this] { mark_modified(); });
}

t_server *Tfr_server_edit::server() const
{
    return qobject_cast<t_server *>(item());
}

bool Tfr_server_edit::is_internal() const
{
    // The current page decides here, while is_valid reads the checked button. Both are set
    // together in load_item and in hosting_clicked.
    return pg_mode->currentIndex() == page_internal;
}

void Tfr_server_edit::load_item()
{
    Tfr_generic_edit::load_item();
    const t_server *shown = server();
    if (!shown)
        return;
    lbl_data_counter->setText(QString::number(shown->data_version()));
    e_implementation_name->setText(shown->implementation_name());
    e_address->setText(shown->ip_address());
    lbl_guid->setText(shown->guid());
    se_port->setValue(shown->port());
    cb_transport->setCurrentIndex(shown->is_tcp() ? 0 : 1);
    {
        // Blocked so the load emits no toggled. The other controls' signals still fire, and
        // set_modified(false) at the end clears their marks.
        const QSignalBlocker quiet(cb_show_packages);
        cb_show_packages->setChecked(shown->show_data());
    }
    pg_mode->setCurrentIndex(shown->auto_local() ? page_internal : page_external);
    m_hosting_buttons->button(shown->auto_local() ? 1 : 0)->setChecked(true);
    cb_is_active->setChecked(shown->is_connected());
    // Runs after all the address controls are filled and overwrites the name the base load put in,
    // so the shown name is always the computed one.
    refresh_name();
    set_modified(false); // after each load the frame starts unchanged
}

void Tfr_server_edit::refresh_name()
{
    if (is_internal())
        name_edit()->setText(t_server::make_server_name(internal_address, internal_port, true));
    else
        name_edit()->setText(t_server::make_server_name(e_address->text(), se_port->value(), cb_transport->currentIndex() == 0));
}

void Tfr_server_edit::hosting_clicked(int index)
{
    mark_modified();
    pg_mode->setCurrentIndex(index == 1 ? page_internal : page_external);
    refresh_name();
}

void Tfr_server_edit::update_controls()
{
    // Disabled first and enabled again only in the editable, unconnected branch.
    cb_transport->setEnabled(false);
    const t_server *shown = server();
    const bool connected = shown && shown->is_connected();
    // While the server is connected, the connection controls stay read-only whatever editable
    // says; only the explorer flag still follows it.
    if (connected) {
        set_edit_read_only(e_address, true);
        set_edit_read_only(e_implementation_name, true);
        set_edit_read_only(se_port, true);
        RadioGroup1->setEnabled(false);
    } else {
        set_edit_read_only(description_edit(), !editable());
        set_edit_read_only(e_address, !editable());
        set_edit_read_only(e_implementation_name, !editable());
        set_edit_read_only(se_port, !editable());
        cb_transport->setEnabled(editable());
        RadioGroup1->setEnabled(editable());
    }
    cb_show_packages->setEnabled(editable());
}

void Tfr_server_edit::unlock()
{
    const t_server *shown = server();
    // The hint is only informational; the frame is unlocked either way, and update_controls keeps
    // the connection locked.
    if (shown && shown->is_connected())
        ui_services().show_information(QStringLiteral("Hint: Connection info cannot be modified while connected."));
    set_editable(true);
    update_controls();
}

bool Tfr_server_edit::is_valid()
{
    // The address is checked before the hosting mode is looked at.
    if (e_address->text().isEmpty())
        return false;
    const t_list_of_nodes *servers = list();
    if (!servers)
        return true;
    const bool internal = m_hosting_buttons->checkedId() == 1;
    for (int i = servers->count() - 1; i >= 0; --i) {
        const auto *other = qobject_cast<const t_server *>(servers->item(i));
        if (!other || other == item())
            continue;
        if (internal && other->auto_local())
            return false; // at most one server runs inside the IDE
        if (!internal && other->ip_address() == e_address->text() && other->port() == se_port->value())
            return false;
    }
    return true;
}

void Tfr_server_edit::save_item()
{
    t_server *edited = server();
    if (!edited)
        return;
    edited->set_description(description_edit()->toPlainText());
    // The hosting flag is written before the address.
    edited->set_auto_local(is_internal());
    // The internal case saves the fixed address and port with TCP on, whatever the form holds.
    if (is_internal())
        edited->set_address(internal_address, internal_port, true);
    else
        edited->set_address(e_address->text(), se_port->value(), cb_transport->currentIndex() == 0);
    edited->set_implementation_name(e_implementation_name->text());
    edited->set_show_data(cb_show_packages->isChecked());
}

std::function<void()> Tfr_server_edit::snapshot_item()
{
    // The base snapshot is taken first, so the restore below can run it before the address is put
    // back.
    const std::function<void()> restore_properties = Tfr_generic_edit::snapshot_item();
    QPointer<t_server> edited = server();
    if (!edited)
        return restore_properties;
    const QString address = edited->ip_address();
    const int port = edited->port();
    const bool tcp = edited->is_tcp();
    return [restore_properties, edited, address, port, tcp] {
        // Compared before the properties are put back; set_address runs only when the connection
        // actually differs from the captured one.
        const bool moved = edited
            && (edited->ip_address() != address || edited->port() != port || edited->is_tcp() != tcp);
        restore_properties();
        if (moved)
            edited->set_address(address, port, tcp); // renames it and rebuilds its catalogue again
    };
}
