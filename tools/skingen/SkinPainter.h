#pragma once
// Draws every picture of the default skin. Each function returns the
// picture; main.cpp writes them under the names the module reads.

#include <QImage>
#include <QList>
#include <QString>

namespace skin {

struct SkinFile
{
    QString name;  // file name as the module spells it
    QImage image;
};

// Every file of the default skin, in a stable order.
QList<SkinFile> drawSkin();

// The toolbar buttons of the main window: object name, caption, width.
struct ToolbarButton
{
    const char *name;
    const char *caption;
    int width;
};
extern const ToolbarButton kToolbarButtons[10];

} // namespace skin
