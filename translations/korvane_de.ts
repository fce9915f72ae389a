<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>KorvaneGUI</name>
    <message>
        <source>⏸ PAUSE MONITORING</source>
        <translation>⏸ ÜBERWACHUNG ANHALTEN</translation>
    </message>
    <message>
        <source>▶ RESUME MONITORING</source>
        <translation>▶ ÜBERWACHUNG FORTSETZEN</translation>
    </message>
    <message>
        <source>JSON Files (*.json)</source>
        <translation>JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>Export Database</source>
        <translation>Datenbank exportieren</translation>
    </message>
    <message>
        <source>Export Error</source>
        <translation>Fehler beim Exportieren</translation>
    </message>
    <message>
        <source>Failed to export database</source>
        <translation>Die Datenbank konnte nicht exportiert werden</translation>
    </message>
    <message>
        <source>Database exported successfully</source>
        <translation>Datenbank erfolgreich exportiert</translation>
    </message>
    <message>
        <source>Import Database</source>
        <translation>Datenbank importieren</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>Wird importiert…</translation>
    </message>
    <message>
        <source>Import Error</source>
        <translation>Fehler beim Importieren</translation>
    </message>
    <message>
        <source>Failed to import database</source>
        <translation>Die Datenbank konnte nicht importiert werden</translation>
    </message>
    <message>
        <source>Database imported successfully</source>
        <translation>Datenbank erfolgreich importiert</translation>
    </message>
    <message>
        <source>Resume monitoring</source>
        <translation>Überwachung fortsetzen</translation>
    </message>
    <message>
        <source>Monitoring paused</source>
        <translation>Überwachung angehalten</translation>
    </message>
    <message>
        <source>Pause monitoring</source>
        <translation>Überwachung anhalten</translation>
    </message>
    <message>
        <source>Monitoring active</source>
        <translation>Überwachung aktiv</translation>
    </message>
    <message>
        <source>Sound on</source>
        <translation>Ton an</translation>
    </message>
    <message>
        <source>Sound off</source>
        <translation>Ton aus</translation>
    </message>
    <message>
        <source>Invalid settings values</source>
        <translation>Ungültige Einstellungswerte</translation>
    </message>
    <message>
        <source>Settings applied</source>
        <translation>Einstellungen übernommen</translation>
    </message>
    <message>
        <source>ENTER NEW WEBSITE FOR MONITORING:</source>
        <translation>NEUE WEBSITE ZUR ÜBERWACHUNG EINGEBEN:</translation>
    </message>
    <message>
        <source>Enter website URL (e.g., %1)</source>
        <translation>Adresse der Website eingeben (z. B. %1)</translation>
    </message>
    <message>
        <source>New website URL</source>
        <translation>Adresse der neuen Website</translation>
    </message>
    <message>
        <source>+ ADD</source>
        <translation>+ HINZUFÜGEN</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>MONITORED WEBSITES:</source>
        <translation>ÜBERWACHTE WEBSITES:</translation>
    </message>
    <message>
        <source>Monitored websites</source>
        <translation>Überwachte Websites</translation>
    </message>
    <message>
        <source>ALL SITES AVAILABLE</source>
        <translation>ALLE SEITEN ERREICHBAR</translation>
    </message>
    <message>
        <source>Database reset to defaults</source>
        <translation>Datenbank auf Standardwerte zurückgesetzt</translation>
    </message>
    <message>
        <source>Manual check complete</source>
        <translation>Manuelle Prüfung abgeschlossen</translation>
    </message>
    <message numerus="yes">
        <source>%n site(s) unavailable</source>
        <translation>
            <numerusform>%n Seite nicht erreichbar</numerusform>
            <numerusform>%n Seiten nicht erreichbar</numerusform>
        </translation>
    </message>
    <message>
        <source>Status line</source>
        <translation>Statuszeile</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Jetzt prüfen</translation>
    </message>
    <message>
        <source>SETTINGS:</source>
        <translation>EINSTELLUNGEN:</translation>
    </message>
    <message>
        <source>Beep Duration (s):</source>
        <translation>Tondauer (s):</translation>
    </message>
    <message>
        <source>Beep Frequency (Hz):</source>
        <translation>Tonhöhe (Hz):</translation>
    </message>
    <message>
        <source>Monitoring Interval (min):</source>
        <translation>Prüfabstand (min):</translation>
    </message>
    <message>
        <source>Timeout (s):</source>
        <translation>Zeitlimit (s):</translation>
    </message>
    <message>
        <source>APPLY SETTINGS</source>
        <translation>EINSTELLUNGEN ÜBERNEHMEN</translation>
    </message>
    <message>
        <source>Apply settings</source>
        <translation>Einstellungen übernehmen</translation>
    </message>
    <message>
        <source>Download more utilities from %1</source>
        <translation>Weitere Hilfsprogramme von %1 herunterladen</translation>
    </message>
    <message>
        <source>Checking now...</source>
        <translation>Wird jetzt geprüft...</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Database</source>
        <translation>Daten&amp;bank</translation>
    </message>
    <message>
        <source>&amp;Export Database</source>
        <translation>Datenbank &amp;exportieren</translation>
    </message>
    <message>
        <source>&amp;Import Database</source>
        <translation>Datenbank &amp;importieren</translation>
    </message>
    <message>
        <source>&amp;Open Database Folder</source>
        <translation>Datenbankordner ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Reset Database</source>
        <translation>Datenbank &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>About Korvane</source>
        <translation>Über Korvane</translation>
    </message>
    <message>
        <source>A desktop application that monitors web sites and alerts you when one stops answering.</source>
        <translation>Ein Programm für den Schreibtisch, das Websites überwacht und Sie warnt, sobald eine nicht mehr antwortet.</translation>
    </message>
    <message>
        <source>Developed by &lt;b&gt;%1&lt;/b&gt;</source>
        <translation>Entwickelt von &lt;b&gt;%1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Visit us at: %1</source>
        <translation>Besuchen Sie uns unter: %1</translation>
    </message>
    <message>
        <source>an unexpected failure</source>
        <translation>ein unerwarteter Fehler</translation>
    </message>
    <message>
        <source>Confirm Reset</source>
        <translation>Zurücksetzen bestätigen</translation>
    </message>
    <message>
        <source>Are you sure you want to reset the database? All current websites and settings will be lost.</source>
        <translation>Möchten Sie die Datenbank wirklich zurücksetzen? Alle jetzigen Websites und Einstellungen gehen verloren.</translation>
    </message>
    <message>
        <source>Reset Error</source>
        <translation>Fehler beim Zurücksetzen</translation>
    </message>
    <message>
        <source>Failed to reset database</source>
        <translation>Die Datenbank konnte nicht zurückgesetzt werden</translation>
    </message>
    <message>
        <source>Open Folder Error</source>
        <translation>Fehler beim Öffnen des Ordners</translation>
    </message>
    <message>
        <source>Could not open database folder: %1</source>
        <translation>Der Datenbankordner konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Database folder opened</source>
        <translation>Datenbankordner geöffnet</translation>
    </message>
    <message>
        <source>%1 could not be started (it is not on the PATH)</source>
        <translation>%1 konnte nicht gestartet werden (es ist nicht im PATH)</translation>
    </message>
    <message>
        <source>%1 could not be started (%2)</source>
        <translation>%1 konnte nicht gestartet werden (%2)</translation>
    </message>
    <message>
        <source>✕ REMOVE</source>
        <translation>✕ ENTFERNEN</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>%1 entfernen</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>%1 überwachen</translation>
    </message>
    <message>
        <source>All sites available</source>
        <translation>Alle Seiten erreichbar</translation>
    </message>
    <message>
        <source>Could not save changes</source>
        <translation>Änderungen konnten nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Could not lock the database</source>
        <translation>Die Datenbank konnte nicht gesperrt werden</translation>
    </message>
    <message>
        <source>Unsaved Changes</source>
        <translation>Nicht gespeicherte Änderungen</translation>
    </message>
    <message>
        <source>Your latest changes could not be saved: %1

Quit anyway and lose them?</source>
        <translation>Ihre letzten Änderungen konnten nicht gespeichert werden: %1

Trotzdem beenden und sie verlieren?</translation>
    </message>
    <message>
        <source>Show Korvane</source>
        <translation>Korvane zeigen</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>Jetzt prüfen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Resume Monitoring</source>
        <translation>Überwachung fortsetzen</translation>
    </message>
    <message>
        <source>Pause Monitoring</source>
        <translation>Überwachung anhalten</translation>
    </message>
    <message>
        <source>🔊 SOUND ON</source>
        <translation>🔊 TON AN</translation>
    </message>
    <message>
        <source>🔇 SOUND OFF</source>
        <translation>🔇 TON AUS</translation>
    </message>
    <message>
        <source>🔍 CHECK NOW</source>
        <translation>🔍 JETZT PRÜFEN</translation>
    </message>
    <message>
        <source>Check all sites now (%1)</source>
        <translation>Alle Seiten jetzt prüfen (%1)</translation>
    </message>
    <message>
        <source>Pause or resume monitoring (%1)</source>
        <translation>Überwachung anhalten oder fortsetzen (%1)</translation>
    </message>
</context>
<context>
    <name>korvane::CountdownLabel</name>
    <message>
        <source>Next check</source>
        <translation>Nächste Prüfung</translation>
    </message>
</context>
<context>
    <name>korvane::MonitorSession</name>
    <message>
        <source>the address %1 is listed twice</source>
        <translation>die Adresse %1 steht zweimal in der Liste</translation>
    </message>
    <message>
        <source>an import or a reset is under way</source>
        <translation>ein Import oder ein Zurücksetzen läuft gerade</translation>
    </message>
    <message>
        <source>%1 is the program&apos;s own store; choose another file</source>
        <translation>%1 ist die eigene Datenbank des Programms; wählen Sie eine andere Datei</translation>
    </message>
    <message>
        <source>an unexpected failure</source>
        <translation>ein unerwarteter Fehler</translation>
    </message>
</context>
<context>
    <name>korvane::SiteListModel</name>
    <message>
        <source>%1, %2</source>
        <extracomment>A site row as a screen reader reads it: the URL, then its state.</extracomment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>disabled</source>
        <translation>deaktiviert</translation>
    </message>
    <message>
        <source>available</source>
        <translation>erreichbar</translation>
    </message>
    <message>
        <source>unavailable</source>
        <translation>nicht erreichbar</translation>
    </message>
</context>
<context>
    <name>korvane::attention</name>
    <message numerus="yes">
        <source>%n site(s) unavailable</source>
        <translation>
            <numerusform>%n Seite nicht erreichbar</numerusform>
            <numerusform>%n Seiten nicht erreichbar</numerusform>
        </translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Show Korvane</source>
        <translation>Korvane zeigen</translation>
    </message>
</context>
<context>
    <name>korvane::desktop</name>
    <message>
        <source>the shell refused to open %1 (error %2)</source>
        <translation>die Shell hat das Öffnen von %1 abgelehnt (Fehler %2)</translation>
    </message>
</context>
<context>
    <name>korvane::file_io</name>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>korvane::json_io</name>
    <message>
        <source>settings: %1 must be a whole number</source>
        <translation>settings: %1 muss eine ganze Zahl sein</translation>
    </message>
    <message>
        <source>settings: %1 must be a whole number from %2 to %3</source>
        <translation>settings: %1 muss eine ganze Zahl von %2 bis %3 sein</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation>die Datei ist größer als %1 MiB</translation>
    </message>
    <message>
        <source>the file is UTF-%1; it must be UTF-8</source>
        <translation>die Datei ist in UTF-%1; sie muss in UTF-8 sein</translation>
    </message>
    <message>
        <source>the key &quot;%1&quot; should be %2</source>
        <translation>der Schlüssel „%1“ sollte %2 heißen</translation>
    </message>
    <message>
        <source>the file holds no websites or settings</source>
        <translation>die Datei enthält weder Websites noch Einstellungen</translation>
    </message>
    <message>
        <source>&quot;websites&quot; must be a list</source>
        <translation>„websites“ muss eine Liste sein</translation>
    </message>
    <message>
        <source>%1 must be an object with &quot;url&quot; and &quot;enabled&quot;</source>
        <translation>%1 muss ein Objekt mit „url“ und „enabled“ sein</translation>
    </message>
    <message>
        <source>%1: &quot;url&quot; is missing</source>
        <translation>%1: „url“ fehlt</translation>
    </message>
    <message>
        <source>%1: &quot;enabled&quot; is missing</source>
        <translation>%1: „enabled“ fehlt</translation>
    </message>
    <message>
        <source>%1: &quot;url&quot; must be a text</source>
        <translation>%1: „url“ muss ein Text sein</translation>
    </message>
    <message>
        <source>%1: &quot;url&quot; holds a NUL character</source>
        <translation>%1: „url“ enthält ein NUL-Zeichen</translation>
    </message>
    <message>
        <source>the address %1 is listed twice</source>
        <translation>die Adresse %1 steht zweimal in der Liste</translation>
    </message>
    <message>
        <source>&quot;settings&quot; must be an object</source>
        <translation>„settings“ muss ein Objekt sein</translation>
    </message>
    <message>
        <source>the file does not hold a JSON object</source>
        <translation>die Datei enthält kein JSON-Objekt</translation>
    </message>
    <message>
        <source>line %1, column %2</source>
        <translation>Zeile %1, Spalte %2</translation>
    </message>
    <message>
        <source>the key &quot;%1&quot; is given twice in one object (%2)</source>
        <translation>der Schlüssel „%1“ steht zweimal in einem Objekt (%2)</translation>
    </message>
    <message>
        <source>the file holds a number too large to read</source>
        <translation>die Datei enthält eine Zahl, die zu groß zum Lesen ist</translation>
    </message>
    <message>
        <source>the file is not valid JSON (text after the document, %1)</source>
        <translation>die Datei ist kein gültiges JSON (Text nach dem Dokument, %1)</translation>
    </message>
    <message>
        <source>the file is not valid JSON (%1)</source>
        <translation>die Datei ist kein gültiges JSON (%1)</translation>
    </message>
    <message>
        <source>the file is nested deeper than %1 levels (%2)</source>
        <translation>die Datei ist tiefer als %1 Ebenen verschachtelt (%2)</translation>
    </message>
    <message>
        <source>the file is not valid JSON</source>
        <translation>die Datei ist kein gültiges JSON</translation>
    </message>
</context>
<context>
    <name>korvane::single_copy</name>
    <message>
        <source>%1: is used by another copy of Korvane, which does not answer</source>
        <translation>%1: wird von einer anderen Kopie von Korvane benutzt, die nicht antwortet</translation>
    </message>
</context>
<context>
    <name>korvane::store</name>
    <message>
        <source>the store</source>
        <translation>die Datenbank</translation>
    </message>
    <message>
        <source>the store is not open</source>
        <translation>die Datenbank ist nicht geöffnet</translation>
    </message>
    <message>
        <source>the folder cannot be created</source>
        <translation>der Ordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 cannot be examined</source>
        <translation>%1 kann nicht untersucht werden</translation>
    </message>
    <message>
        <source>others have access to %1, which belongs to another user, and its permissions cannot be tightened</source>
        <translation>andere haben Zugriff auf %1, das einem anderen Benutzer gehört, und die Zugriffsrechte lassen sich nicht einschränken</translation>
    </message>
    <message>
        <source>the file system keeps no permissions</source>
        <translation>das Dateisystem speichert keine Zugriffsrechte</translation>
    </message>
    <message>
        <source>%1: others have access to %2 and its permissions cannot be tightened: %3; the store is used as it is</source>
        <translation>%1: andere haben Zugriff auf %2, und die Zugriffsrechte lassen sich nicht einschränken: %3; die Datenbank wird benutzt, wie sie ist</translation>
    </message>
    <message>
        <source>%1: %2 is a link to %3; it is used as it is, with the permissions it has</source>
        <translation>%1: %2 ist ein Verweis auf %3; es wird benutzt, wie es ist, mit seinen Zugriffsrechten</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein blockorientiertes Gerät</translation>
    </message>
    <message>
        <source>a FIFO</source>
        <translation>ein FIFO</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>something else</source>
        <translation>etwas anderes</translation>
    </message>
    <message>
        <source>cannot be used as the store</source>
        <translation>kann nicht als Datenbank benutzt werden</translation>
    </message>
    <message>
        <source>it is not a regular file but a link to %1, which does not exist</source>
        <translation>es ist keine gewöhnliche Datei, sondern ein Verweis auf %1, das es nicht gibt</translation>
    </message>
    <message>
        <source>it is not a regular file but %1</source>
        <translation>es ist keine gewöhnliche Datei, sondern %1</translation>
    </message>
    <message>
        <source> (a link to %1)</source>
        <translation> (ein Verweis auf %1)</translation>
    </message>
    <message>
        <source>the folder</source>
        <translation>der Ordner</translation>
    </message>
    <message>
        <source>the system refused it</source>
        <translation>das System hat es abgelehnt</translation>
    </message>
    <message>
        <source>cannot be read as a database</source>
        <translation>kann nicht als Datenbank gelesen werden</translation>
    </message>
    <message>
        <source>the database is damaged</source>
        <translation>die Datenbank ist beschädigt</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>kein Speicher mehr frei</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>the file</source>
        <translation>die Datei</translation>
    </message>
    <message>
        <source>the tables cannot be created</source>
        <translation>die Tabellen können nicht angelegt werden</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>the store&apos;s layout cannot be read</source>
        <translation>der Aufbau der Datenbank kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the store&apos;s version cannot be written</source>
        <translation>die Version der Datenbank kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the store&apos;s version cannot be read</source>
        <translation>die Version der Datenbank kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1: was written by a newer version of Korvane (store version %2; this one knows up to %3)</source>
        <translation>%1: wurde von einer neueren Version von Korvane geschrieben (Datenbankversion %2; diese kennt bis %3)</translation>
    </message>
    <message>
        <source>%1: has a store version that Korvane never writes (%2)</source>
        <translation>%1: hat eine Datenbankversion, die Korvane nie schreibt (%2)</translation>
    </message>
    <message>
        <source>the store cannot be saved</source>
        <translation>die Datenbank kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the file has been deleted since the program started</source>
        <translation>die Datei wurde seit dem Start des Programms gelöscht</translation>
    </message>
    <message>
        <source>%1 has been put in its place since the program started</source>
        <translation>seit dem Start des Programms steht %1 an ihrer Stelle</translation>
    </message>
    <message>
        <source>another file</source>
        <translation>eine andere Datei</translation>
    </message>
    <message>
        <source>a change cannot be started</source>
        <translation>eine Änderung kann nicht begonnen werden</translation>
    </message>
    <message>
        <source>the changes cannot be saved</source>
        <translation>die Änderungen können nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the sites cannot be read</source>
        <translation>die Seiten können nicht gelesen werden</translation>
    </message>
    <message>
        <source>the settings cannot be read</source>
        <translation>die Einstellungen können nicht gelesen werden</translation>
    </message>
    <message>
        <source>the sites cannot be removed</source>
        <translation>die Seiten können nicht entfernt werden</translation>
    </message>
    <message>
        <source>the settings cannot be removed</source>
        <translation>die Einstellungen können nicht entfernt werden</translation>
    </message>
    <message>
        <source>a site cannot be stored</source>
        <translation>eine Seite kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the settings cannot be stored</source>
        <translation>die Einstellungen können nicht gespeichert werden</translation>
    </message>
</context>
<context>
    <name>korvane::text</name>
    <message>
        <source>ALL SITES AVAILABLE</source>
        <translation>ALLE SEITEN ERREICHBAR</translation>
    </message>
    <message numerus="yes">
        <source>%n SITE(S) UNAVAILABLE</source>
        <translation>
            <numerusform>%n SEITE NICHT ERREICHBAR</numerusform>
            <numerusform>%n SEITEN NICHT ERREICHBAR</numerusform>
        </translation>
    </message>
    <message>
        <source>Next check: %1</source>
        <translation>Nächste Prüfung: %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Korvane cannot start: %1</source>
        <translation>Korvane kann nicht starten: %1</translation>
    </message>
</context>
</TS>
