#pragma once

#include "search_options.h"

class QsciScintilla;

// One search of the find and replace frame on an editor. A search starts at the end of the
// selection (the caret when nothing is selected), or at its start when it runs backwards;
// "entire scope" starts at the start of the text (backwards: its end). A match is selected,
// the caret at its far end in the search's direction. "replace" replaces the next match and
// leaves the caret past the replacement. "replace all" replaces every match from the start
// point on, each search going on past the previous match, so a replacement is never searched
// again ("a" by "aa" ends); it is one change of the text and one undo step, and leaves the
// caret past the last replacement. The case and whole-word options map onto the editor's
// own (its letter case folds ASCII letters only). True when something was found; an empty
// search text finds nothing.
bool search_editor(QsciScintilla &editor, const QString &find, const QString &replace, t_search_options options);
