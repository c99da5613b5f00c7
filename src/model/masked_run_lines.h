#pragma once

#include "password_mask.h"
#include "seen_letters.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <utility>
#include <vector>

// The output lines of one run (a programmer tool, a program built for this PC) as rows of the
// output panel, with every password typed_password_masks() holds masked across the lines as in
// one text: a password the run printed over two lines, or more, is masked too. A row shows as
// soon as its line comes; when a later line completes a password that began in rows already
// shown, those rows read differently from then on, and add() says so.
//
// The rows stay one per line: each part of a row that an occurrence covers reads as the mask
// (the row the password begins in from its beginning, a row inside it whole, the row it ends in
// up to its end). Each line is read once, and a row is made again only when an occurrence that
// reaches into it completes, so the cost grows with the output's size. Only rows that may still
// change are kept: those from the earliest letter a search still holds on, and of them only the
// ones still shown (forget_before). A mask added while the run goes on masks the lines after
// it; one whose entry ends masks no more. GUI thread only, as the registry.
class t_masked_run_lines
{
public:
    // The rows from `first` on read as `rows` now; the new row is the last.
    struct t_shown
    {
        qsizetype first = 0;
        QStringList rows;
    };

    t_masked_run_lines();
    ~t_masked_run_lines();
    t_masked_run_lines(const t_masked_run_lines &) = delete;
    t_masked_run_lines &operator=(const t_masked_run_lines &) = delete;

    // Takes the run's next line, without its line end.
    t_shown add(const QString &line);
    // The rows before that one are no longer shown: add() reports them no more.
    void forget_before(qsizetype row);
    // How many lines came.
    qsizetype count() const { return m_count; }
    // How many rows are kept (those that may still change).
    qsizetype kept() const { return qsizetype(m_rows.size()); }

private:
    struct t_row
    {
        QString text;
        std::vector<std::pair<qsizetype, qsizetype>> covered; // [begin, end) in the text
    };
    struct t_held_search
    {
        quint64 id;
        t_password_mask::t_search search;
    };

    qsizetype first() const { return m_count - qsizetype(m_rows.size()); }
    void follow_registry();
    void cover(const t_line_span &span);
    QString shown(const t_row &row) const;
    void drop_before(qsizetype row);

    std::deque<t_row> m_rows; // the rows from first() on
    qsizetype m_count = 0;
    qsizetype m_forgotten = 0; // the rows before it are no longer shown
    std::vector<t_held_search> m_searches;
    QString m_mask;
    t_seen_letters m_reader;
};
