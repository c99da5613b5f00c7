#pragma once

#include <QPlainTextEdit>

// A plain-text box that takes from the clipboard only what carries some format. The Qt of
// Debian 12 reads the first format of a clipboard that has none when a text box pastes from it,
// and ends the program with everything the user typed; an empty clipboard pastes nothing here,
// by key (Ctrl+V, Shift+Insert), by the context menu (whose Paste it disables) or by drop.
class t_text_box : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit t_text_box(QWidget *parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};
