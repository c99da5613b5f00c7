#pragma once

#include <QFont>
#include <QString>

class QObject;
class QsciLexer;

// The editor-settings data module: the source editors' font and their two highlighters,
// `syn_basic_white` for BASIC and B++ sources and `SynCppSyn1` for every other file. A
// QScintilla lexer serves one editor at a time, so each editor gets highlighters of its own,
// made here with the settings every editor shares.
class TDataModule2
{
public:
    TDataModule2();

    QFont editor_font() const { return m_font; }

    // New highlighters, owned by `parent`.
    QsciLexer *create_syn_basic_white(QObject *parent) const;
    QsciLexer *create_SynCppSyn1(QObject *parent) const;

    // The highlighter for a file of that name: BASIC and B++ extensions (exact case) take
    // syn_basic_white, every other name SynCppSyn1.
    QsciLexer *create_highlighter_for(const QString &file_name, QObject *parent) const;

private:
    QFont m_font;
};

// The single instance, made at start-up or on first use (a QApplication must exist by then).
TDataModule2 &data_module_editor_settings();
