#pragma once
// The record attached to every entry of the wizard's SelectedPersons list
// ("{PersonId}={Department}"): what the salary sheet needs of a person.

#include "host/NamedList.h"

#include <QString>

class tObj : public TNamedObject
{
public:
    QString PersonId;   // SSSS002
    QString Department; // department name GGU002002
    QString WageType;   // wage type code GGU002013
    QString Name;       // GGU002003
    QString Grade;      // allowance grade GGU004010 in force at the start date
};
