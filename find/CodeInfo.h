#pragma once
// TCodeInfo: the code behind the find dialog's value cell, attached when a
// code is picked from the code tree ("" for "无") or a check mark is set
// ("-1") or cleared ("0"). The search itself compares the cell's text.

#include "grid/CellObject.h"

#include <QString>

class TCodeInfo : public CellObject
{
public:
    explicit TCodeInfo(QString code = QString()) : Code(std::move(code)) {}
    QString Code;
};
