/*
 * Renders a page set holding a BASIC page and a C page, then the find and replace panel, and saves
 * each picture under a name whose save must return a non-empty string. Exact pixel colours are
 * counted to show that each highlighter and the caret line really reach the screen.
 */
#include "source_editor_fixtures.h"

#include "ui/source/frame_find_replace.h"
#include "ui/source/frame_source_pages.h"

#include "fake_ui_services.h"
#include "window_png.h"

#include <QComboBox>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Counts only pixels equal to the colour exactly, so antialiased edges in other shades don't
// count. One exact pixel is enough for the checks below.
int pixels_of(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == color;
    }
    return count;
}

// Lines of several kinds, so that more than one highlighter style shows in the picture.
const QString basic_text = QStringLiteral("' blink\r\n"
                                          "#include \"arduino.bh\"\r\n"
                                          "/* the led\r\n"
                                          "   on pin 13 */\r\n"
                                          "Dim led As Byte = 13 // pin\r\n"
                                          "Subroutine system_setup()\r\n"
                                          "  pin_mode(led, TRUE)\r\n"
                                          "  message = \"hello\"\r\n"
                                          "  p = address_of(led)\r\n"
                                          "End_Block\r\n");

const QString c_text = QStringLiteral("#include <stdio.h>\n"
                                      "/* entry */\n"
                                      "int main(void)\n"
                                      "{\n"
                                      "    const char *s = \"hello\"; // greeting\n"
                                      "    return printf(\"%s %d\\n\", s, 42) < 0;\n"
                                      "}\n");

} // namespace

// Renders the editor pages and the find and replace panel for a look by eye, and checks the
// colours of the highlighters and the caret line reach the screen.
TEST(SourceEditorPictures, PagesPaintTheirHighlightersAndTheCaretLine)
{
    FakeUiServices ui;
    FakeSourceHost project;
    Tfr_source_pages pages;
    pages.resize(640, 300);
    auto basic = source_file(QStringLiteral("src\\blink.qbc"), basic_text);
    auto c_file = source_file(QStringLiteral("hello.c"), c_text);
    // The C page opens first and the BASIC page last, so the BASIC page is current for the first
    // picture.
    pages.open_file_page(project, *c_file);
    pages.open_file_page(project, *basic);
    pages.show();

    const QImage basic_picture = pages.grab().toImage();
    // 255, 128, 64 is #ff8040, the colour the web page export gives DIM.
    EXPECT_GT(pixels_of(basic_picture, QColor(255, 128, 64)), 0) << "orange words";
    EXPECT_GT(pixels_of(basic_picture, QColor(255, 251, 240)), 0) << "the caret line";
    EXPECT_FALSE(save_window_png(pages, QStringLiteral("source_pages_basic")).isEmpty());

    // Opening the C file again must bring its page forward: the picture after it has no pixel of
    // the BASIC orange.
    pages.open_file_page(project, *c_file);
    const QImage c_picture = pages.grab().toImage();
    EXPECT_EQ(pixels_of(c_picture, QColor(255, 128, 64)), 0);
    EXPECT_GT(pixels_of(c_picture, QColor(0, 0, 255)), 0) << "blue keywords";
    EXPECT_FALSE(save_window_png(pages, QStringLiteral("source_pages_c")).isEmpty());

    Tf_fr_find_replace frame;
    frame.resize(640, 150);
    // This text is set only so the saved picture shows a filled find box.
    frame.findChild<QComboBox *>(QStringLiteral("cb_find"))->setEditText(QStringLiteral("led"));
    frame.show();
    EXPECT_FALSE(save_window_png(frame, QStringLiteral("find_replace")).isEmpty());
}
