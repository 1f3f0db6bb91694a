/*
 * Builds two fixed fonts from ordered family lists: Qt takes the first installed family, and the
 * sizes are given in pixels, so they do not vary with the logical DPI.
 */
#include "grid/GridFonts.h"

#include <QStringList>

namespace sorvane::grid {

QFont dataFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(12);
    return f;
}

QFont titleFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(11);
    return f;
}

} // namespace sorvane::grid
