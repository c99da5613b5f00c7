#pragma once

#include "search_options.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;

// The find and replace panel of a project window. It knows nothing of editors: it hands the
// search text, the replacement text and the options to its search event, and keeps the texts
// used in drop-down histories (in memory, for the life of the panel). Find next (F3),
// Replace and Replace all are enabled while there is a search text. A search that finds
// nothing says "Not found" under the buttons until a search finds something.
class Tf_fr_find_replace : public QWidget
{
    Q_OBJECT

public:
    explicit Tf_fr_find_replace(QWidget *owner = nullptr);
    ~Tf_fr_find_replace() override;

    // Called by the three actions; without it they do nothing.
    t_search_event on_search;

    // The options the controls stand for; never the replace flags.
    t_search_options search_options() const;

    // Puts the focus in the search text, for the window's Find command.
    void focus_search_text();
    // Find next, for a window that wants F3 to work wherever its focus is.
    QAction *find_next_action() const { return ac_find_next; }
    // "Not found" after a search that found nothing, else empty.
    QString status_text() const;

private:
    void search(t_search_options extra, bool remember_replacement);
    void update_actions();

    QTabWidget *PageControl1 = nullptr;
    QComboBox *cb_find = nullptr;
    QComboBox *cb_replace_text = nullptr;
    QCheckBox *cb_prompt_on_replace = nullptr;
    QCheckBox *cb_whole_word_only = nullptr;
    QCheckBox *cb_case_sensitve = nullptr;
    QCheckBox *cb_search_from_top = nullptr;
    QComboBox *cb_direction = nullptr;
    QLabel *lbl_search_status = nullptr;
    QAction *ac_find_next = nullptr;
    QAction *ac_replace = nullptr;
    QAction *ac_replace_all = nullptr;
};
