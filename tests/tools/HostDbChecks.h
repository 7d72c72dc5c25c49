#pragma once
// The checks of the host database tool, run against one engine: the test
// programs for the database file and for PostgreSQL derive from this class
// and say how a fresh database is made.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class HostDbChecks : public QObject
{
    Q_OBJECT

protected:
    // Connection string of a fresh, empty database named after `name`.
    virtual QString freshDatabase(const QString &name) = 0;
    // The tool's arguments that name that database.
    virtual QStringList toolTarget(const QString &connectionString) = 0;

private:
    // Connection string of a database with the schema and nothing else, made
    // the first time it is asked for under `name`: the rows of one test's
    // table share it.
    QString schemaDatabase(const QString &name);

    QHash<QString, QString> m_schemaDatabases;

private slots:
    void schemaHoldsWhatTheModuleReads_data();
    void schemaHoldsWhatTheModuleReads();
    void keysAndValueTypes();
    void builderDefaults_data();
    void builderDefaults();
    void sameSeedSameRows();
    void candidatesAtStartDate_data();
    void candidatesAtStartDate();
    void admissionChecks();
    void historiesAreConsistent();
    void engineFamiliesFindTheirRows();
    void definitionsDriveTheSheet();
    void toolRefusesWithoutForce();
};
