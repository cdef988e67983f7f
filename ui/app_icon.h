#pragma once

// The editor's icon: a 4 x 4 grid of swatches in a dark outline, drawn in 16 colors.

#include <QIcon>
#include <QImage>
#include <QString>

// The window icon: a 32 x 32 and a 16 x 16 image.
QIcon AppIcon();
// One image of the icon, `size` pixels square (16 or more), in a 16-color indexed format.
QImage AppIconImage(int size);
// The same drawing as a scalable SVG document, for the desktop's icon theme.
QString AppIconSvg();
