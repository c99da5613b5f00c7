#pragma once

#include "model/catalogue/hardware.h"
#include "model/catalogue/installed_data.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class t_picture_view;

// A board's field values: one row per field, its name and its value, in the board's order.
class Tfr_board_field_values : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_board_field_values(QWidget *owner);

    // Shows the board's field values in place of what was shown.
    void set_node(t_board *board);
    t_board *board() const { return m_board.data(); }

private:
    class QTreeWidget *lv_board_fields1 = nullptr;
    QPointer<t_board> m_board;
};

// create_fr_board_field_values: the frame in the owner, filling it.
Tfr_board_field_values *create_fr_board_field_values(QWidget *owner);

// The picture of the chosen board with its device's family and manufacturer; the targets panel
// shows its board in one. It never raises: a picture that cannot be shown leaves the blank one,
// a key the catalogue lacks clears the frame. A double click opens the board's editor.
class Tfr_board_image : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_board_image(QWidget *parent, t_installed_data *catalogue = nullptr);

    void show_board(t_board *board);
    // Looks the board up by key in the catalogue's boards; a miss counts as no board.
    void show_board_by_key(const QString &key);
    void clear();

    t_board *board() const { return m_board.data(); }
    const QImage &picture() const;
    QString manufacturer_text() const;
    QString family_text() const;
    QString device_text() const;

private:
    t_picture_view *main_Image = nullptr;
    QImage img_blank;
    QWidget *pnl_labels = nullptr;
    QLabel *l_manufacturer = nullptr;
    QLabel *l_family = nullptr;
    QLabel *l_device = nullptr;
    QPointer<t_board> m_board;
    QPointer<t_installed_data> m_catalogue;
};

Tfr_board_image *create_board_image(QWidget *parent);
Tfr_board_image *create_board_image_with_catalogue(QWidget *parent, t_installed_data *catalogue);
