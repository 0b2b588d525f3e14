<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>KFolioEmptyHint</name>
    <message>
        <source>Open a PDF file or drop one here</source>
        <translation>Öffnen Sie eine PDF-Datei oder legen Sie eine hier ab</translation>
    </message>
    <message>
        <source>Open a PDF file (%1) or drop one here</source>
        <translation>Öffnen Sie eine PDF-Datei (%1) oder legen Sie eine hier ab</translation>
    </message>
    <message>
        <source>Open a PDF file...</source>
        <translation>PDF-Datei öffnen …</translation>
    </message>
</context>
<context>
    <name>KFolioHost</name>
    <message>
        <source>cannot open %1: the file needs a password</source>
        <translation>%1 kann nicht geöffnet werden: Die Datei benötigt ein Passwort</translation>
    </message>
    <message>
        <source>cannot open %1: the password is wrong</source>
        <translation>%1 kann nicht geöffnet werden: Das Passwort ist falsch</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>%1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>no module loaded</source>
        <translation>Kein Modul geladen</translation>
    </message>
    <message>
        <source>Page commands are not available: %1</source>
        <translation>Die Seitenbefehle sind nicht verfügbar: %1</translation>
    </message>
</context>
<context>
    <name>KFolioMainWindow</name>
    <message>
        <source>Insert pages</source>
        <translation>Seiten einfügen</translation>
    </message>
    <message>
        <source>Delete pages</source>
        <translation>Seiten löschen</translation>
    </message>
    <message>
        <source>Delete blank pages</source>
        <translation>Leere Seiten löschen</translation>
    </message>
    <message>
        <source>Reverse page order</source>
        <translation>Seitenreihenfolge umkehren</translation>
    </message>
    <message>
        <source>Merge pages</source>
        <translation>Seiten zusammenführen</translation>
    </message>
    <message>
        <source>Close this notice</source>
        <translation>Diesen Hinweis schließen</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen …</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>S&amp;peichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter …</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Usage log...</source>
        <translation>&amp;Nutzungsprotokoll …</translation>
    </message>
    <message>
        <source>&amp;Diagnostics log...</source>
        <translation>&amp;Diagnoseprotokoll …</translation>
    </message>
    <message>
        <source>&amp;About folio</source>
        <translation>Ü&amp;ber folio</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Page</source>
        <translation>&amp;Seite</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Page commands loaded from %1</source>
        <translation>Seitenbefehle geladen aus %1</translation>
    </message>
    <message>
        <source>Page commands are not available: %1</source>
        <translation>Die Seitenbefehle sind nicht verfügbar: %1</translation>
    </message>
    <message>
        <source>Cannot open %1 while a page command is running</source>
        <translation>%1 kann nicht geöffnet werden, solange ein Seitenbefehl läuft</translation>
    </message>
    <message>
        <source>Cannot open %1 while the document is being saved</source>
        <translation>%1 kann nicht geöffnet werden, während das Dokument gespeichert wird</translation>
    </message>
    <message>
        <source>%1 was not opened: it needs a password</source>
        <translation>%1 wurde nicht geöffnet: Die Datei benötigt ein Passwort</translation>
    </message>
    <message>
        <source>cannot open %1: the file needs a password</source>
        <translation>%1 kann nicht geöffnet werden: Die Datei benötigt ein Passwort</translation>
    </message>
    <message>
        <source>cannot open %1: the password is wrong</source>
        <translation>%1 kann nicht geöffnet werden: Das Passwort ist falsch</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>%1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The password is wrong. One more try.</source>
        <translation>Das Passwort ist falsch. Noch ein Versuch.</translation>
    </message>
    <message>
        <source>The password is wrong. %1 more tries.</source>
        <translation>Das Passwort ist falsch. Noch %1 Versuche.</translation>
    </message>
    <message>
        <source>This file was damaged and has been repaired; check the pages before saving over it</source>
        <translation>Die Datei war beschädigt und wurde repariert. Prüfen Sie die Seiten, bevor Sie sie überschreiben</translation>
    </message>
    <message>
        <source> (1 page recovered)</source>
        <translation> (1 Seite wiederhergestellt)</translation>
    </message>
    <message>
        <source> (%1 pages recovered)</source>
        <translation> (%1 Seiten wiederhergestellt)</translation>
    </message>
    <message>
        <source>Opened %1</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <source>Opened %1, repaired: %2</source>
        <translation>%1 geöffnet, repariert: %2</translation>
    </message>
    <message>
        <source>Not saved: %1 is read-only</source>
        <translation>Nicht gespeichert: %1 ist schreibgeschützt</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>%1 gespeichert</translation>
    </message>
    <message>
        <source>The document is being saved; wait for the save to end</source>
        <translation>Das Dokument wird gespeichert. Bitte warten Sie, bis das Speichern beendet ist</translation>
    </message>
    <message>
        <source>Wait for the undo or redo to end</source>
        <translation>Bitte warten Sie, bis Rückgängig oder Wiederholen beendet ist</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Saving %1...</source>
        <translation>%1 wird gespeichert …</translation>
    </message>
    <message>
        <source>%1 is not possible now</source>
        <translation>%1 ist gerade nicht möglich</translation>
    </message>
    <message>
        <source>folio</source>
        <translation>folio</translation>
    </message>
    <message>
        <source>%1 is read-only. Replace it anyway?</source>
        <translation>%1 ist schreibgeschützt. Trotzdem ersetzen?</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>Save PDF as</source>
        <translation>PDF speichern unter</translation>
    </message>
    <message>
        <source>PDF files (*.pdf);;All files (*)</source>
        <translation>PDF-Dateien (*.pdf);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redoing...</source>
        <translation>Wird wiederholt …</translation>
    </message>
    <message>
        <source>Undoing...</source>
        <translation>Wird rückgängig gemacht …</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t save</source>
        <translation>&amp;Nicht speichern</translation>
    </message>
    <message>
        <source>The pages of %1 were changed. Save them first?</source>
        <translation>Die Seiten von %1 wurden geändert. Zuerst speichern?</translation>
    </message>
    <message>
        <source>Cannot close the document while a page command is running</source>
        <translation>Das Dokument kann nicht geschlossen werden, solange ein Seitenbefehl läuft</translation>
    </message>
    <message>
        <source>Cannot close the document while it is being saved</source>
        <translation>Das Dokument kann nicht geschlossen werden, während es gespeichert wird</translation>
    </message>
    <message>
        <source>Save the changes to %1 before closing?</source>
        <translation>Änderungen an %1 vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>Cannot quit while a page command is running</source>
        <translation>folio kann nicht beendet werden, solange ein Seitenbefehl läuft</translation>
    </message>
    <message>
        <source>Cannot quit while the document is being saved</source>
        <translation>folio kann nicht beendet werden, während das Dokument gespeichert wird</translation>
    </message>
    <message>
        <source>&amp;%1 %2</source>
        <translation>&amp;%1 %2</translation>
    </message>
    <message>
        <source>Cannot start a page command while another one is running</source>
        <translation>Ein Seitenbefehl kann nicht gestartet werden, solange ein anderer läuft</translation>
    </message>
    <message>
        <source>Cannot start a page command while the document is being saved</source>
        <translation>Ein Seitenbefehl kann nicht gestartet werden, während das Dokument gespeichert wird</translation>
    </message>
    <message>
        <source>The editor&apos;s content is saved; start the command again</source>
        <translation>Der Inhalt des Editors ist gespeichert. Starten Sie den Befehl erneut</translation>
    </message>
    <message>
        <source>Open PDF</source>
        <translation>PDF öffnen</translation>
    </message>
    <message>
        <source>Diagnostics log</source>
        <translation>Diagnoseprotokoll</translation>
    </message>
    <message>
        <source>Nothing has been recorded.</source>
        <translation>Es wurde nichts aufgezeichnet.</translation>
    </message>
    <message>
        <source>About folio</source>
        <translation>Über folio</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;folio&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;A small PDF page editor: the reference host of the folioshift page commands.&lt;/p&gt;&lt;p&gt;Page commands: %2&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;folio&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Ein kleiner PDF-Seiteneditor: der Referenz-Host der folioshift-Seitenbefehle.&lt;/p&gt;&lt;p&gt;Seitenbefehle: %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>*%1 - folio</source>
        <translation>*%1 – folio</translation>
    </message>
    <message>
        <source>%1 - folio</source>
        <translation>%1 – folio</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Wiederholen: %1</translation>
    </message>
    <message>
        <source>No document</source>
        <translation>Kein Dokument</translation>
    </message>
    <message>
        <source>1 page</source>
        <translation>1 Seite</translation>
    </message>
    <message>
        <source>%1 pages</source>
        <translation>%1 Seiten</translation>
    </message>
    <message>
        <source>No pages selected</source>
        <translation>Keine Seiten ausgewählt</translation>
    </message>
    <message>
        <source>Selected: page %1</source>
        <translation>Ausgewählt: Seite %1</translation>
    </message>
    <message>
        <source>Selected: %1 pages</source>
        <translation>Ausgewählt: %1 Seiten</translation>
    </message>
    <message>
        <source>Selected: %1 pages (%2)</source>
        <translation>Ausgewählt: %1 Seiten (%2)</translation>
    </message>
    <message>
        <source>%1 has no pages; insert or merge pages to fill it</source>
        <translation>%1 hat keine Seiten; fügen Sie Seiten ein oder führen Sie Dateien zusammen, um es zu füllen</translation>
    </message>
    <message>
        <source>%1 has no pages</source>
        <translation>%1 hat keine Seiten</translation>
    </message>
    <message>
        <source>%1 does not allow changing its pages</source>
        <translation>%1 erlaubt kein Ändern seiner Seiten</translation>
    </message>
    <message>
        <source>Move pages up</source>
        <translation>Seiten nach oben verschieben</translation>
    </message>
    <message>
        <source>Move pages down</source>
        <translation>Seiten nach unten verschieben</translation>
    </message>
    <message>
        <source>Cut pages</source>
        <translation>Seiten ausschneiden</translation>
    </message>
    <message>
        <source>Paste pages before the current page</source>
        <translation>Seiten vor der aktuellen Seite einfügen</translation>
    </message>
    <message>
        <source>Rotate pages clockwise</source>
        <translation>Seiten im Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Rotate pages counter-clockwise</source>
        <translation>Seiten gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Duplicate pages</source>
        <translation>Seiten duplizieren</translation>
    </message>
    <message>
        <source>Extract pages...</source>
        <translation>Seiten extrahieren …</translation>
    </message>
    <message>
        <source>Wait for the pages to be arranged</source>
        <translation>Warten Sie, bis die Seiten angeordnet sind</translation>
    </message>
    <message>
        <source>%1 failed (error 0x%2)</source>
        <translation>%1 ist fehlgeschlagen (Fehler 0x%2)</translation>
    </message>
    <message>
        <source>Forget the cut pages</source>
        <translation>Ausgeschnittene Seiten verwerfen</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>&amp;Neues Fenster</translation>
    </message>
    <message>
        <source>Cannot arrange pages while a page command is running</source>
        <translation>Seiten können nicht angeordnet werden, während ein Seitenbefehl läuft</translation>
    </message>
    <message>
        <source>Cannot arrange pages while the document is being saved</source>
        <translation>Seiten können nicht angeordnet werden, während das Dokument gespeichert wird</translation>
    </message>
    <message>
        <source>No pages to move</source>
        <translation>Keine Seiten zum Verschieben</translation>
    </message>
    <message>
        <source>Move pages</source>
        <translation>Seiten verschieben</translation>
    </message>
    <message>
        <source>Moving pages...</source>
        <translation>Seiten werden verschoben …</translation>
    </message>
    <message>
        <source>Moving pages</source>
        <translation>Verschieben der Seiten</translation>
    </message>
    <message>
        <source>Rotate pages</source>
        <translation>Seiten drehen</translation>
    </message>
    <message>
        <source>Rotating pages...</source>
        <translation>Seiten werden gedreht …</translation>
    </message>
    <message>
        <source>Rotating pages</source>
        <translation>Drehen der Seiten</translation>
    </message>
    <message>
        <source>Duplicating pages...</source>
        <translation>Seiten werden dupliziert …</translation>
    </message>
    <message>
        <source>Duplicating pages</source>
        <translation>Duplizieren der Seiten</translation>
    </message>
    <message>
        <source>Cannot extract pages into %1: it is the open document; choose another file</source>
        <translation>Seiten können nicht in %1 extrahiert werden: Das ist das geöffnete Dokument; wählen Sie eine andere Datei</translation>
    </message>
    <message>
        <source>Extract pages</source>
        <translation>Seiten extrahieren</translation>
    </message>
    <message>
        <source>Writing %1...</source>
        <translation>%1 wird geschrieben …</translation>
    </message>
    <message>
        <source>Extracted 1 page to %1</source>
        <translation>1 Seite nach %1 extrahiert</translation>
    </message>
    <message>
        <source>Extracted %1 pages to %2</source>
        <translation>%1 Seiten nach %2 extrahiert</translation>
    </message>
    <message>
        <source>%1 (extract).pdf</source>
        <translation>%1 (Auszug).pdf</translation>
    </message>
    <message>
        <source>Extract pages as</source>
        <translation>Seiten extrahieren als</translation>
    </message>
    <message>
        <source>The pages to copy are no longer there</source>
        <translation>Die zu kopierenden Seiten sind nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>Cannot copy pages from %1 while it is busy</source>
        <translation>Seiten können nicht aus %1 kopiert werden, solange es beschäftigt ist</translation>
    </message>
    <message>
        <source>Copy pages</source>
        <translation>Seiten kopieren</translation>
    </message>
    <message>
        <source>Copying pages...</source>
        <translation>Seiten werden kopiert …</translation>
    </message>
    <message>
        <source>Copying pages</source>
        <translation>Kopieren der Seiten</translation>
    </message>
    <message>
        <source>Pages cut: select a page and paste to move them before it (Escape forgets them)</source>
        <translation>Seiten ausgeschnitten: Wählen Sie eine Seite und fügen Sie ein, um sie davor zu verschieben (Esc verwirft sie)</translation>
    </message>
    <message>
        <source>Open a PDF file</source>
        <translation>Eine PDF-Datei öffnen</translation>
    </message>
    <message>
        <source>Open one of the files opened lately</source>
        <translation>Eine der zuletzt geöffneten Dateien öffnen</translation>
    </message>
    <message>
        <source>Write the changes into the file</source>
        <translation>Die Änderungen in die Datei schreiben</translation>
    </message>
    <message>
        <source>Save the document as a new file</source>
        <translation>Das Dokument als neue Datei speichern</translation>
    </message>
    <message>
        <source>Close the document</source>
        <translation>Das Dokument schließen</translation>
    </message>
    <message>
        <source>Close the window and quit folio</source>
        <translation>Das Fenster schließen und folio beenden</translation>
    </message>
    <message>
        <source>Take back the last change to the pages</source>
        <translation>Die letzte Änderung an den Seiten zurücknehmen</translation>
    </message>
    <message>
        <source>Make the change taken back again</source>
        <translation>Die zurückgenommene Änderung wiederholen</translation>
    </message>
    <message>
        <source>Show what the page commands were used for</source>
        <translation>Zeigen, wofür die Seitenbefehle verwendet wurden</translation>
    </message>
    <message>
        <source>Show what the diagnostics recorded</source>
        <translation>Zeigen, was die Diagnose aufgezeichnet hat</translation>
    </message>
    <message>
        <source>Show folio&apos;s version and where its page commands come from</source>
        <translation>Die Version von folio zeigen und woher seine Seitenbefehle stammen</translation>
    </message>
    <message>
        <source>Insert blank pages of a size you choose</source>
        <translation>Leere Seiten in einer wählbaren Größe einfügen</translation>
    </message>
    <message>
        <source>Delete the selected pages or pages by number</source>
        <translation>Die ausgewählten Seiten oder Seiten nach Nummer löschen</translation>
    </message>
    <message>
        <source>Find the pages with nothing on them and delete them</source>
        <translation>Seiten ohne Inhalt finden und löschen</translation>
    </message>
    <message>
        <source>Put the pages in the opposite order</source>
        <translation>Die Seiten in umgekehrte Reihenfolge bringen</translation>
    </message>
    <message>
        <source>Add the pages of other PDF files to this one</source>
        <translation>Die Seiten anderer PDF-Dateien zu dieser hinzufügen</translation>
    </message>
    <message>
        <source>Move the selected pages one place toward the start</source>
        <translation>Die ausgewählten Seiten um eine Stelle nach vorn verschieben</translation>
    </message>
    <message>
        <source>Move the selected pages one place toward the end</source>
        <translation>Die ausgewählten Seiten um eine Stelle nach hinten verschieben</translation>
    </message>
    <message>
        <source>Mark the selected pages to move them with Paste</source>
        <translation>Die ausgewählten Seiten markieren, um sie mit Einfügen zu verschieben</translation>
    </message>
    <message>
        <source>Turn the selected pages a quarter turn clockwise</source>
        <translation>Die ausgewählten Seiten um 90° im Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Turn the selected pages a quarter turn counter-clockwise</source>
        <translation>Die ausgewählten Seiten um 90° gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Save the selected pages as a new PDF file</source>
        <translation>Die ausgewählten Seiten als neue PDF-Datei speichern</translation>
    </message>
    <message>
        <source>Insert a copy of each selected page after it</source>
        <translation>Nach jeder ausgewählten Seite eine Kopie davon einfügen</translation>
    </message>
    <message>
        <source>Open another window</source>
        <translation>Ein weiteres Fenster öffnen</translation>
    </message>
    <message>
        <source>Show the pages larger</source>
        <translation>Die Seiten größer anzeigen</translation>
    </message>
    <message>
        <source>Show the pages smaller</source>
        <translation>Die Seiten kleiner anzeigen</translation>
    </message>
    <message>
        <source>Zoom so that a page fills the width of the view</source>
        <translation>So zoomen, dass eine Seite die Breite der Ansicht füllt</translation>
    </message>
    <message>
        <source>Zoom so that a whole page fits the view</source>
        <translation>So zoomen, dass eine ganze Seite in die Ansicht passt</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <comment>a tool tip: what the command does (its keys)</comment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Move the cut pages before the current page</source>
        <translation>Die ausgeschnittenen Seiten vor die aktuelle Seite verschieben</translation>
    </message>
    <message>
        <source>Show the pages at their printed size</source>
        <translation>Die Seiten in ihrer Originalgröße anzeigen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Fit &amp;Page</source>
        <translation>&amp;Ganze Seite</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>Fit &amp;Width</source>
        <translation>Seiten&amp;breite</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>KLiteContentDlg</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>KMergeJob</name>
    <message>
        <source>Merge cancelled; the pages merged so far stay (Undo takes them out).</source>
        <translation>Zusammenführen abgebrochen. Die bereits eingefügten Seiten bleiben erhalten (Rückgängig entfernt sie).</translation>
    </message>
    <message>
        <source>The files could not be merged (error 0x%1).</source>
        <translation>Die Dateien konnten nicht zusammengeführt werden (Fehler 0x%1).</translation>
    </message>
</context>
<context>
    <name>KMergePanelDock</name>
    <message>
        <source>Merge pages</source>
        <translation>Seiten zusammenführen</translation>
    </message>
    <message>
        <source>Files to merge, in order</source>
        <translation>Zusammenzuführende Dateien, in Reihenfolge</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen …</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Put the pages after page</source>
        <translation>Seiten einfügen nach Seite</translation>
    </message>
    <message>
        <source>none (in front)</source>
        <translation>keiner (am Anfang)</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>No document is open.</source>
        <translation>Es ist kein Dokument geöffnet.</translation>
    </message>
    <message>
        <source>A merge is running.</source>
        <translation>Ein Zusammenführen läuft bereits.</translation>
    </message>
    <message>
        <source>The files are still being read.</source>
        <translation>Die Dateien werden noch gelesen.</translation>
    </message>
    <message>
        <source>Add the files to merge first.</source>
        <translation>Fügen Sie zuerst die zusammenzuführenden Dateien hinzu.</translation>
    </message>
    <message>
        <source>Files to merge</source>
        <translation>Zusammenzuführende Dateien</translation>
    </message>
    <message>
        <source>PDF files (*.pdf);;All files (*)</source>
        <translation>PDF-Dateien (*.pdf);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Merged.</source>
        <translation>Zusammengeführt.</translation>
    </message>
    <message>
        <source>%1 (1 page)</source>
        <translation>%1 (1 Seite)</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n pages)</source>
        <translation>
            <numerusform>%1 (%n Seite)</numerusform>
            <numerusform>%1 (%n Seiten)</numerusform>
        </translation>
    </message>
    <message>
        <source>Reading 1 file...</source>
        <translation>1 Datei wird gelesen …</translation>
    </message>
    <message numerus="yes">
        <source>Reading %n files...</source>
        <translation>
            <numerusform>%n Datei wird gelesen …</numerusform>
            <numerusform>%n Dateien werden gelesen …</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 does not allow changing its pages.</source>
        <translation>%1 erlaubt kein Ändern seiner Seiten.</translation>
    </message>
    <message>
        <source>Merging 1 page...</source>
        <translation>1 Seite wird zusammengeführt …</translation>
    </message>
    <message numerus="yes">
        <source>Merging %n pages...</source>
        <translation>
            <numerusform>%n Seite wird zusammengeführt …</numerusform>
            <numerusform>%n Seiten werden zusammengeführt …</numerusform>
        </translation>
    </message>
    <message>
        <source>Opened from the Page toolbar</source>
        <translation>Geöffnet über die Seiten-Werkzeugleiste</translation>
    </message>
    <message>
        <source>Opened from the thumbnails</source>
        <translation>Geöffnet über die Miniaturansichten</translation>
    </message>
    <message>
        <source>Opened from a page command</source>
        <translation>Geöffnet über einen Seitenbefehl</translation>
    </message>
</context>
<context>
    <name>KModuleLoader</name>
    <message>
        <source>page commands module not found: %1</source>
        <translation>Modul mit den Seitenbefehlen nicht gefunden: %1</translation>
    </message>
    <message>
        <source>cannot load the page commands module: %1</source>
        <translation>Das Modul mit den Seitenbefehlen kann nicht geladen werden: %1</translation>
    </message>
    <message>
        <source>the page commands module %1 has no entry point GetAppEntryObject</source>
        <translation>Das Modul mit den Seitenbefehlen %1 hat keinen Einstiegspunkt GetAppEntryObject</translation>
    </message>
    <message>
        <source>the page commands module gave no entry object</source>
        <translation>Das Modul mit den Seitenbefehlen hat kein Einstiegsobjekt geliefert</translation>
    </message>
    <message>
        <source>the page commands module&apos;s entry object has no trigger method</source>
        <translation>Das Einstiegsobjekt des Moduls mit den Seitenbefehlen hat keine Methode trigger</translation>
    </message>
</context>
<context>
    <name>KPageView</name>
    <message>
        <source>Page %1</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>Page %1 cannot be shown: %2</source>
        <translation>Seite %1 kann nicht angezeigt werden: %2</translation>
    </message>
    <message>
        <source>Open a PDF file or drop one here</source>
        <translation>Öffnen Sie eine PDF-Datei oder legen Sie eine hier ab</translation>
    </message>
</context>
<context>
    <name>KThumbnailListModel</name>
    <message>
        <source>Page %1, blank score: %2 ppm</source>
        <translation>Seite %1, Leerwert: %2 ppm</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>Page %1 (cut)</source>
        <translation>Seite %1 (ausgeschnitten)</translation>
    </message>
</context>
<context>
    <name>KUsageLogDialog</name>
    <message>
        <source>Usage log</source>
        <translation>Nutzungsprotokoll</translation>
    </message>
    <message>
        <source>Usage events of this session.</source>
        <translation>Nutzungsereignisse dieser Sitzung.</translation>
    </message>
    <message>
        <source>Usage events of this session, also written to %1.</source>
        <translation>Nutzungsereignisse dieser Sitzung, auch in %1 geschrieben.</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Ereignis</translation>
    </message>
    <message>
        <source>Fields</source>
        <translation>Felder</translation>
    </message>
    <message>
        <source>button %1</source>
        <translation>Schaltfläche %1</translation>
    </message>
    <message>
        <source>command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <source>user</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>window action</source>
        <translation>Fensteraktion</translation>
    </message>
    <message>
        <source>pages in all</source>
        <translation>Seiten insgesamt</translation>
    </message>
    <message>
        <source>positions in all</source>
        <translation>Positionen insgesamt</translation>
    </message>
    <message>
        <source>page size</source>
        <translation>Seitengröße</translation>
    </message>
    <message>
        <source>number</source>
        <translation>Anzahl</translation>
    </message>
    <message>
        <source>%1: (none)</source>
        <translation>%1: (leer)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>KxHostMessageDialog</name>
    <message>
        <source>The document could not be saved. The file may be read-only, or opend by another user.</source>
        <translation>Das Dokument konnte nicht gespeichert werden. Die Datei ist möglicherweise schreibgeschützt oder von einem anderen Benutzer geöffnet.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>The document could not be saved. %1</source>
        <translation>Das Dokument konnte nicht gespeichert werden. %1</translation>
    </message>
</context>
<context>
    <name>KxHostProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>KxHostTipsDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweise</translation>
    </message>
</context>
<context>
    <name>KxPasswordDialog</name>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>%1 is protected. Enter the password that opens it:</source>
        <translation>%1 ist geschützt. Geben Sie das Passwort zum Öffnen ein:</translation>
    </message>
</context>
<context>
    <name>KxZoomBox</name>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Zoom of the page view</source>
        <translation>Vergrößerung der Seitenansicht</translation>
    </message>
    <message>
        <source>Fit width</source>
        <translation>Seitenbreite</translation>
    </message>
    <message>
        <source>Fit page</source>
        <translation>Ganze Seite</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>A small PDF page editor. Without options it opens its window, on FILE when given.
The page commands come from libfolioshift.so in folio&apos;s library folder (or $FOLIO_MODULE_PATH).

Headless page commands:
  folio run ACTION [options] IN.pdf -o OUT.pdf
ACTION is reverse, merge, delete, insert, delete-blank, detect-blank, move, rotate,
extract or duplicate;
folio run --help lists the options and exit codes.</source>
        <translation>Ein kleiner PDF-Seiteneditor. Ohne Optionen öffnet er sein Fenster, auf FILE, wenn angegeben.
Die Seitenbefehle stammen aus libfolioshift.so im Bibliotheksordner von folio (oder $FOLIO_MODULE_PATH).

Seitenbefehle ohne Fenster:
  folio run ACTION [Optionen] IN.pdf -o OUT.pdf
ACTION ist reverse, merge, delete, insert, delete-blank, detect-blank, move, rotate,
extract oder duplicate;
folio run --help nennt die Optionen und Exit-Codes.</translation>
    </message>
    <message>
        <source>Run headless on FILE: print its page count, run the merge command twice and print the merge panel&apos;s state and the usage events after each. Exit status 0, 1 when FILE cannot be opened, 2 when the page commands cannot be loaded.</source>
        <translation>Ohne Fenster auf FILE ausführen: die Seitenzahl ausgeben, den Befehl zum Zusammenführen zweimal ausführen und danach jeweils den Zustand des Zusammenführen-Bereichs und die Nutzungsereignisse ausgeben. Exit-Status 0; 1, wenn FILE nicht geöffnet werden kann; 2, wenn die Seitenbefehle nicht geladen werden können.</translation>
    </message>
    <message>
        <source>The PDF file to open.</source>
        <translation>Die zu öffnende PDF-Datei.</translation>
    </message>
    <message>
        <source>Show the window and the page commands in LANGUAGE (de, zh_CN, en) instead of the system&apos;s.</source>
        <translation>Fenster und Seitenbefehle in LANGUAGE (de, zh_CN, en) statt in der Systemsprache anzeigen.</translation>
    </message>
    <message>
        <source>With --tour: print the usage events&apos; fields as they were posted (key=value).</source>
        <translation>Mit --tour: die Felder der Nutzungsereignisse so ausgeben, wie sie gemeldet wurden (Schlüssel=Wert).</translation>
    </message>
    <message>
        <source>Write the README&apos;s pictures of the empty window, of the window on FILE and of the reverse command in progress (on BIG.pdf when given) into FOLDER (needs a display, Xvfb will do; the reversed file large enough for the progress dialog to show).</source>
        <translation>Die Bilder des README (das leere Fenster, das Fenster auf FILE und der laufende Befehl zum Umkehren, auf BIG.pdf, wenn angegeben) in FOLDER schreiben (braucht eine Anzeige, Xvfb genügt; die umgekehrte Datei muss groß genug sein, damit der Fortschrittsdialog erscheint).</translation>
    </message>
</context>
</TS>
