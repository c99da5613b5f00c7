#pragma once

#include <QString>

class QsciScintilla;

// The editor's whole text as a web page that keeps its highlighter's colours (and bold,
// italic and underlined styles): "<html>" on the first line, the title "Untitled", the text
// escaped inside <pre>, its line ends as LF, no background colour.
QString editor_text_as_html(QsciScintilla &editor);
