<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>KPdfDelEmptyPagesmgr</name>
    <message>
        <source>The deletion was cancelled: %1 of the %2 blank pages were deleted.</source>
        <translation>Das Löschen wurde abgebrochen: %1 der %2 leeren Seiten wurden gelöscht.</translation>
    </message>
    <message>
        <source>The blank pages could not all be deleted: %1 of %2 were deleted.</source>
        <translation>Nicht alle leeren Seiten konnten gelöscht werden: %1 von %2 wurden gelöscht.</translation>
    </message>
    <message>
        <source>The blank pages could not be deleted.</source>
        <translation>Die leeren Seiten konnten nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>empty page delecting..</source>
        <translation>Leere Seiten werden gelöscht …</translation>
    </message>
</context>
<context>
    <name>KPdfEmptyPagesmgr</name>
    <message>
        <source>empty page detecting..</source>
        <translation>Leere Seiten werden gesucht …</translation>
    </message>
    <message>
        <source>The blank pages could not be detected.</source>
        <translation>Die leeren Seiten konnten nicht erkannt werden.</translation>
    </message>
    <message>
        <source>hint</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>There is no blank page in the current document</source>
        <translation>Das aktuelle Dokument enthält keine leeren Seiten.</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>delete empty pages</source>
        <translation>Leere Seiten löschen</translation>
    </message>
    <message>
        <source>delete now</source>
        <translation>Jetzt löschen</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Are there currently %1 empty pages? Are you sure you want to delete them?</source>
        <translation>Das Dokument enthält %1 leere Seiten. Möchten Sie sie wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>KReversePageMgr</name>
    <message>
        <source>reverse page</source>
        <translation>Seitenreihenfolge umkehren</translation>
    </message>
    <message>
        <source>current document&apos;s page count is %1, are you sure to reverse all pages?</source>
        <translation>Das Dokument hat %1 Seiten. Möchten Sie die Reihenfolge aller Seiten wirklich umkehren?</translation>
    </message>
    <message>
        <source>reverse page processing...</source>
        <translation>Die Seitenreihenfolge wird umgekehrt …</translation>
    </message>
</context>
<context>
    <name>KxMessageDialog</name>
    <message>
        <source>Hint</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>The document could not be saved. The file may be read-only, or opend by another user.</source>
        <translation>Das Dokument konnte nicht gespeichert werden. Die Datei ist möglicherweise schreibgeschützt oder von einem anderen Benutzer geöffnet.</translation>
    </message>
    <message>
        <source>The document could not be saved. %1</source>
        <translation>Das Dokument konnte nicht gespeichert werden. %1</translation>
    </message>
</context>
<context>
    <name>KxMessageDialogBase</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>KxPdfDeletePagesDialog</name>
    <message>
        <source>Delete Pages</source>
        <translation>Seiten löschen</translation>
    </message>
    <message>
        <source>delete checked pages</source>
        <translation>Markierte Seiten löschen</translation>
    </message>
    <message>
        <source>seledef delete pages</source>
        <translation>Seitenbereich löschen</translation>
    </message>
    <message>
        <source>Page Range:</source>
        <translation>Seitenbereich:</translation>
    </message>
    <message>
        <source>Please enter a valid page number</source>
        <translation>Bitte geben Sie gültige Seitenzahlen ein</translation>
    </message>
    <message>
        <source>example:1,3,5-9</source>
        <translation>Beispiel: 1,3,5-9</translation>
    </message>
    <message>
        <source>input 1,3, means extract page 1 and 3
input 5-9,means extract page 5 to 9</source>
        <translation>Eingabe 1,3: die Seiten 1 und 3
Eingabe 5-9: die Seiten 5 bis 9</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>/%1pages</source>
        <translation>/%1 Seiten</translation>
    </message>
    <message>
        <source>has no checked pages</source>
        <translation>Keine Seiten markiert</translation>
    </message>
    <message>
        <source>has checked %1</source>
        <translation>Markiert: %1</translation>
    </message>
    <message>
        <source>total %1 pages</source>
        <translation>Insgesamt %1 Seiten</translation>
    </message>
    <message>
        <source>can not delete all pages.Must keep at least one page.</source>
        <translation>Es können nicht alle Seiten gelöscht werden. Mindestens eine Seite muss erhalten bleiben.</translation>
    </message>
    <message>
        <source>Is Deleting</source>
        <translation>Seiten werden gelöscht</translation>
    </message>
    <message>
        <source>IsDeleting %1%</source>
        <translation>Seiten werden gelöscht … %1 %</translation>
    </message>
    <message>
        <source>The pages could not be deleted.</source>
        <translation>Die Seiten konnten nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Are you sure to terminate the delete operation? 
Deleted pages can not be recovered</source>
        <translation>Möchten Sie das Löschen wirklich abbrechen?
Bereits gelöschte Seiten können nicht wiederhergestellt werden.</translation>
    </message>
</context>
<context>
    <name>KxPdfInsertPagesDialog</name>
    <message>
        <source>Insert Pages</source>
        <translation>Seiten einfügen</translation>
    </message>
    <message>
        <source>Default blank page</source>
        <translation>Leere Standardseite</translation>
    </message>
    <message>
        <source>Default document size (100x100mm)</source>
        <translation>Dokumentformat (100 × 100 mm)</translation>
    </message>
    <message>
        <source>The custom(mm)</source>
        <translation>Benutzerdefiniert (mm)</translation>
    </message>
    <message>
        <source>Page Size:</source>
        <translation>Seitenformat:</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Page Width:</source>
        <translation>Breite:</translation>
    </message>
    <message>
        <source>Page Height:</source>
        <translation>Höhe:</translation>
    </message>
    <message>
        <source>The longitudinal</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>The transverse</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>Page Direction:</source>
        <translation>Ausrichtung:</translation>
    </message>
    <message>
        <source>Insert Count:</source>
        <translation>Anzahl:</translation>
    </message>
    <message>
        <source>Insert To</source>
        <translation>Einfügen an</translation>
    </message>
    <message>
        <source>The first page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>The last page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Seiten:</translation>
    </message>
    <message>
        <source>(%1 pages in total)</source>
        <translation>(insgesamt %1 Seiten)</translation>
    </message>
    <message>
        <source>Invalid page numbers</source>
        <translation>Ungültige Seitenzahlen</translation>
    </message>
    <message>
        <source>Sample: 1,8,1-10</source>
        <translation>Beispiel: 1,8,1-10</translation>
    </message>
    <message>
        <source>Input 1,8 to insert before/after page 1 and 8
Input 1-10 to insert before/after page 1 to page 10</source>
        <translation>Eingabe 1,8: vor/nach den Seiten 1 und 8 einfügen
Eingabe 1-10: vor/nach den Seiten 1 bis 10 einfügen</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Danach</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Davor</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Insert Blank Pages</source>
        <translation>Leere Seiten einfügen</translation>
    </message>
    <message>
        <source>Default document size (%1x%2mm)</source>
        <translation>Dokumentformat (%1 × %2 mm)</translation>
    </message>
    <message>
        <source>The custom(%1x%2mm)</source>
        <translation>Benutzerdefiniert (%1 × %2 mm)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Unknown action</source>
        <translation>Unbekannte Aktion</translation>
    </message>
    <message>
        <source>Is Importing</source>
        <translation>Seiten werden importiert</translation>
    </message>
    <message>
        <source>Is Inserting</source>
        <translation>Seiten werden eingefügt</translation>
    </message>
    <message>
        <source>IsImporting %1%</source>
        <translation>Seiten werden importiert … %1 %</translation>
    </message>
    <message>
        <source>IsInserting %1%</source>
        <translation>Seiten werden eingefügt … %1 %</translation>
    </message>
    <message>
        <source>Are you sure to terminate the insert operation? 
Inserted pages must delete by yourself.</source>
        <translation>Möchten Sie das Einfügen wirklich abbrechen?
Bereits eingefügte Seiten müssen Sie selbst löschen.</translation>
    </message>
    <message>
        <source>The pages could not be inserted.</source>
        <translation>Die Seiten konnten nicht eingefügt werden.</translation>
    </message>
</context>
<context>
    <name>KxPdfToolTipUi</name>
    <message>
        <source>KToolTipWidget</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Infotip</source>
        <translation>Info</translation>
    </message>
</context>
<context>
    <name>pdf_pdfcore</name>
    <message>
        <source>The contents of the current editor have not been saved, and the deletion of the page will result in the loss of the edited content.</source>
        <translation>Die Inhalte im aktuellen Editor sind noch nicht gespeichert. Wenn Sie die Seite löschen, gehen die Änderungen verloren.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Continue to delete</source>
        <translation>Trotzdem löschen</translation>
    </message>
    <message>
        <source>The text of the current editor has not been saved yet. Inserting the page will cause the edited content to be lost.</source>
        <translation>Der Text im aktuellen Editor ist noch nicht gespeichert. Wenn Sie Seiten einfügen, gehen die Änderungen verloren.</translation>
    </message>
    <message>
        <source>Continue to insert</source>
        <translation>Trotzdem einfügen</translation>
    </message>
    <message>
        <source>The text of the current editor has not been saved yet. Reverse the page will cause the edited content to be lost.</source>
        <translation>Der Text im aktuellen Editor ist noch nicht gespeichert. Wenn Sie die Seitenreihenfolge umkehren, gehen die Änderungen verloren.</translation>
    </message>
    <message>
        <source>Continue to reverse</source>
        <translation>Trotzdem umkehren</translation>
    </message>
    <message numerus="yes">
        <source>can not delete all pages.Must keep at least one page.</source>
        <comment>_Pdf_Waring_Delete_Page_Cannot_Del_AllPages</comment>
        <translation>
            <numerusform>Es können nicht alle Seiten gelöscht werden. Mindestens eine Seite muss erhalten bleiben.</numerusform>
            <numerusform>Es können nicht alle Seiten gelöscht werden. Mindestens eine Seite muss erhalten bleiben.</numerusform>
        </translation>
    </message>
    <message>
        <source>You have selected too many insertion points(&gt;50). Please batches operations</source>
        <comment>_Pdf_Waring_Too_Many_Insert_Nodes</comment>
        <translation>Sie haben zu viele Einfügepositionen gewählt (mehr als 50). Bitte fügen Sie in mehreren Schritten ein.</translation>
    </message>
    <message>
        <source>Out of memory, continued operation may result in a program exception.Please save the document and do it again.</source>
        <translation>Nicht genügend Arbeitsspeicher. Wenn Sie fortfahren, kann das Programm abstürzen. Bitte speichern Sie das Dokument und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
</context>
</TS>
