#include "editor_search.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Scintilla's messages on byte positions.
class t_scintilla
{
public:
    explicit t_scintilla(QsciScintilla &editor)
        : m_editor(editor)
    {}

    long send(unsigned int message, long w = 0, long l = 0) const
    {
        return m_editor.SendScintilla(message, static_cast<unsigned long>(w), l);
    }

    long length() const { return send(QsciScintillaBase::SCI_GETLENGTH); }

    // Searches [from, to) (to < from: backwards) and sets the target to the match.
    bool find(long from, long to, const QByteArray &text) const
    {
        send(QsciScintillaBase::SCI_SETTARGETRANGE, from, to);
        return m_editor.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<uintptr_t>(text.size()),
                                      text.constData())
               >= 0;
    }

    long target_start() const { return send(QsciScintillaBase::SCI_GETTARGETSTART); }
    long target_end() const { return send(QsciScintillaBase::SCI_GETTARGETEND); }

    void replace_target(const QByteArray &text) const
    {
        m_editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()),
                               text.constData());
    }

    QByteArray text_range(long start, long end) const
    {
        QByteArray text(int(end - start + 1), '\0');
        m_editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, text.data());
        text.chop(1);
        return text;
    }

private:
    QsciScintilla &m_editor;
};

struct t_match
{
    long start;
    long end;
};

// Every match from `from` on, each search going on past the previous match, replaced in one
// change of the text: the editor's own bookkeeping of a change grows with the text, so a
// change per match would make a large file's replace-all take minutes.
bool replace_all(const t_scintilla &sci, long from, bool backwards, const std::function<bool(long)> &find_from,
                 const QByteArray &replacement)
{
    std::vector<t_match> matches;
    for (long position = from; find_from(position); position = backwards ? matches.back().start : matches.back().end)
        matches.push_back({sci.target_start(), sci.target_end()});
    if (matches.empty())
        return false;
    if (backwards)
        std::reverse(matches.begin(), matches.end());

    const long start = matches.front().start;
    const long end = matches.back().end;
    const QByteArray original = sci.text_range(start, end);
    QByteArray replaced;
    long copied = start;
    for (const t_match &match : matches) {
        replaced += original.mid(int(copied - start), int(match.start - copied));
        replaced += replacement;
        copied = match.end;
    }
    sci.send(QsciScintillaBase::SCI_SETTARGETRANGE, start, end);
    sci.replace_target(replaced);
    // The caret past the last replacement in the search's direction.
    sci.send(QsciScintillaBase::SCI_GOTOPOS, backwards ? start : start + replaced.size());
    return true;
}

} // namespace

bool search_editor(QsciScintilla &editor, const QString &find, const QString &replace, t_search_options options)
{
    if (find.isEmpty())
        return false;
    const t_scintilla sci(editor);
    const QByteArray needle = find.toUtf8();
    const QByteArray replacement = replace.toUtf8();
    long flags = 0;
    if (options.testFlag(t_search_option::match_case))
        flags |= QsciScintillaBase::SCFIND_MATCHCASE;
    if (options.testFlag(t_search_option::whole_word))
        flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
    sci.send(QsciScintillaBase::SCI_SETSEARCHFLAGS, flags);

    const bool backwards = options.testFlag(t_search_option::backwards);
    long from = 0;
    if (options.testFlag(t_search_option::entire_scope))
        from = backwards ? sci.length() : 0;
    else
        from = sci.send(backwards ? QsciScintillaBase::SCI_GETSELECTIONSTART : QsciScintillaBase::SCI_GETSELECTIONEND);
    const auto find_from = [&](long position) { return sci.find(position, backwards ? 0 : sci.length(), needle); };

    if (options.testFlag(t_search_option::replace_all))
        return replace_all(sci, from, backwards, [&](long position) { return find_from(position); }, replacement);

    if (!find_from(from))
        return false;
    long start = sci.target_start();
    long end = sci.target_end();
    if (options.testFlag(t_search_option::replace)) {
        sci.replace_target(replacement);
        end = sci.target_end();
        start = end = backwards ? start : end;
    }
    // The anchor at the near end, the caret at the far end in the search's direction.
    if (backwards)
        sci.send(QsciScintillaBase::SCI_SETSEL, end, start);
    else
        sci.send(QsciScintillaBase::SCI_SETSEL, start, end);
    return true;
}
