/*
 * Draws the link pointer from a picture made of text, one character to a pixel. The picture is
 * painted into two one-bit bitmaps, which QCursor combines into black, white and transparent
 * pixels.
 */
#include "HandCursor.h"

#include <QBitmap>
#include <QPainter>

namespace {

// '#' black outline, '.' white inside, ' ' transparent. Rows below the picture
// are transparent.
constexpr const char *picture[] = {
    "     ###",
    "    #...#",
    "    #...#",
    "    #...#",
    "    #...#",
    "    #...#",
    "    #...####",
    "    #...#...####",
    "    #...#...#...###",
    "    #...#...#...#..#",
    " ## #...#...#...#..#",
    "#..##...#...#...#..#",
    "#...#..............#",
    "#...#..............#",
    " #..#..............#",
    " #.................#",
    "  #................#",
    "  #...............#",
    "   #..............#",
    "   #.............#",
    "    #............#",
    "    #...........#",
    "     #..........#",
    "     #..........#",
    "     ############",
};

} // namespace

QCursor handCursor()
{
    // Bitmap and mask: black where both are set, white where only the mask is.
    QBitmap bitmap(32, 32);
    QBitmap mask(32, 32);
    // A new QBitmap has undefined content, so both are cleared before drawing.
    bitmap.fill(Qt::color0);
    mask.fill(Qt::color0);
    QPainter ink(&bitmap);
    QPainter cover(&mask);
    ink.setPen(Qt::color1);
    cover.setPen(Qt::color1);
    int y = 0;
    for (const char *row : picture) {
        for (int x = 0; row[x] != '\0'; ++x) {
            if (row[x] == ' ')
                continue;
            // The mask takes both '#' and '.', the bitmap only '#': the inside of the hand thus
            // turns white instead of transparent.
            cover.drawPoint(x, y);
            if (row[x] == '#')
                ink.drawPoint(x, y);
        }
        ++y;
    }
    // Painting ends before QCursor receives the bitmaps.
    ink.end();
    cover.end();
    return QCursor(bitmap, mask, 6, 0);
}
