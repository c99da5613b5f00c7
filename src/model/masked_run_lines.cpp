/*
 * Masks registered passwords in a run's output line by line, while still catching a password split
 * across lines. add() brings its per-mask searches in line with the registry and feeds the new
 * line's letters to every search. Each completed occurrence is recorded as covered ranges on the
 * kept rows, and add() returns the rows from the earliest one that changed to the new one, rebuilt
 * with the mask. Kept rows sit in a deque whose front is row first(). A row is dropped once no
 * search can still reach back to it, or once it is no longer shown.
 */
#include "masked_run_lines.h"

#include "typed_password_masks.h"

#include <algorithm>

t_masked_run_lines::t_masked_run_lines()
    : m_mask(password_mask)
    , m_reader(QStringView())
{}

t_masked_run_lines::~t_masked_run_lines() = default;

void t_masked_run_lines::follow_registry()
{
    const std::vector<t_typed_password_masks::t_held> &held = typed_password_masks().held();
    std::erase_if(m_searches, [&held](const t_held_search &search) {
        return std::none_of(held.begin(), held.end(), [&search](const auto &mask) { return mask.id == search.id; });
    });
    for (const t_typed_password_masks::t_held &mask : held) {
        if (std::none_of(m_searches.begin(), m_searches.end(),
                         [&mask](const t_held_search &search) { return search.id == mask.id; }))
            m_searches.push_back({mask.id, t_password_mask::t_search(mask.mask, m_count)});
    }
    // One mask for every password: one that is part of the usual mask would show through it.
    m_mask = password_mask;
    for (const t_held_search &search : m_searches) {
        if (search.search.mask().mask_text() != password_mask)
            m_mask = search.search.mask().mask_text();
    }
}

t_masked_run_lines::t_shown t_masked_run_lines::add(const QString &line)
{
    follow_registry();
    // m_count grows before the row is pushed, so first() stays the same across both steps and
    // still names the deque's front.
    const qsizetype row = m_count++;
    m_rows.push_back({line, {}});
    std::vector<t_line_span> found;
    if (!m_searches.empty()) {
        m_reader.begin_line(m_rows.back().text);
        for (t_seen_letter letter; m_reader.next(letter);) {
            for (t_held_search &held : m_searches)
                held.search.take(letter, found);
        }
        for (t_held_search &held : m_searches)
            held.search.end_line(found);
    }
    t_shown shown_rows{row, {}};
    for (const t_line_span &span : found) {
        cover(span);
        // Clamping to first() matters because an occurrence can begin in a row already dropped,
        // and only kept rows can be reported. Example: with rows 5 to 9 kept, a span from row 3 to
        // row 9 reports from 5.
        shown_rows.first = std::min(shown_rows.first, std::max(span.begin.line, first()));
    }
    for (qsizetype at = shown_rows.first; at <= row; ++at)
        shown_rows.rows.append(shown(m_rows[size_t(at - first())]));
    // Rows are kept back to the earliest line any search still holds a partial match in, and never
    // before forget_before's row. With no searches, needed stays m_count, so every row, the new
    // one too, is dropped right after it is returned.
    qsizetype needed = m_count;
    for (const t_held_search &held : m_searches)
        needed = std::min(needed, held.search.earliest_line());
    drop_before(std::max(needed, m_forgotten));
    return shown_rows;
}

void t_masked_run_lines::forget_before(qsizetype row)
{
    m_forgotten = std::max(m_forgotten, row);
    drop_before(m_forgotten);
}

void t_masked_run_lines::drop_before(qsizetype row)
{
    while (!m_rows.empty() && first() < row)
        m_rows.pop_front();
}

void t_masked_run_lines::cover(const t_line_span &span)
{
    // Every occurrence ends in the line just read, which is kept; where it began may be gone.
    for (qsizetype line = std::max(span.begin.line, first()); line <= span.end.line; ++line) {
        t_row &row = m_rows[size_t(line - first())];
        // Example: a span from (2,4) to (4,3) covers row 2 from offset 4, row 3 whole, and row 4
        // up to offset 3.
        const qsizetype begin = line == span.begin.line ? span.begin.at : 0;
        const qsizetype end = line == span.end.line ? span.end.at : row.text.size();
        // An empty range, such as a span ending at offset 0 of its last line, adds nothing.
        if (begin < end)
            row.covered.emplace_back(begin, end);
    }
}

QString t_masked_run_lines::shown(const t_row &row) const
{
    if (row.covered.empty())
        return row.text;
    // The parts that several passwords cover (one inside another) join into one.
    std::vector<std::pair<qsizetype, qsizetype>> covered = row.covered;
    std::sort(covered.begin(), covered.end());
    const QStringView text(row.text);
    QString result;
    qsizetype copied = 0;
    for (auto part = covered.cbegin(); part != covered.cend();) {
        qsizetype end = part->second;
        const qsizetype begin = part->first;
        // Sorted by begin, overlapping ranges merge: (2,6) and (4,9) give one mask over 2 to 9.
        // Ranges that only touch, such as (2,4) and (4,7), stay apart and show two masks side by
        // side.
        for (++part; part != covered.cend() && part->first < end; ++part)
            end = std::max(end, part->second);
        result += text.mid(copied, begin - copied);
        result += m_mask;
        copied = end;
    }
    result += text.mid(copied);
    return result;
}
