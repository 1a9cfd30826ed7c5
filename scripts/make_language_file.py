#!/usr/bin/env python3
"""Writes data/OstrelViewer.lng, the viewer's language file.

The file is Windows-1252 text with CR LF line ends: a header line naming the columns, then
one tab-separated line per entry with an identifier (for people reading the file), the Tag
or message number, the kind (C caption, H hint, MSG message) and the text in English,
German, Spanish, French and Italian. Edit the table below and run this script again.
"""
import pathlib

HEADER = ["Id", "Tag", "Kind", "English", "German", "Spanish", "French", "Italian"]

# (id, number, kind, English, German, Spanish, French, Italian)
ENTRIES = [
    # Main window menus
    ("frMain.File1", 20, "C", "&File", "&Datei", "&Archivo", "&Fichier", "&File"),
    ("frMain.FileExitItem", 21, "C", "E&xit", "&Beenden", "&Salir", "&Quitter", "&Esci"),
    ("frMain.Job", 22, "C", "&Job", "&Auftrag", "&Trabajo", "&Travail", "&Lavoro"),
    ("frMain.Oprn1", 23, "C", "&Open", "Ö&ffnen", "&Abrir", "&Ouvrir", "&Apri"),
    ("frMain.Print1", 24, "C", "&Print", "&Drucken", "&Imprimir", "&Imprimer", "S&tampa"),
    ("frMain.Export1", 25, "C", "&Export", "&Exportieren", "&Exportar", "&Exporter", "&Esporta"),
    ("frMain.Display1", 26, "C", "&Displays", "&Anzeigen", "&Vistas", "&Affichages", "&Visualizzazioni"),
    ("frMain.Option", 27, "C", "&Options", "&Optionen", "&Opciones", "&Options", "&Opzioni"),
    ("frMain.Ostrelinstallations", 28, "C", "&Ostrel installations", "&Ostrel-Anlagen",
     "Instalaciones &Ostrel", "Installations &Ostrel", "Impianti &Ostrel"),
    ("frMain.Unitlength", 52, "C", "&Unit length", "&Längeneinheit", "&Unidad de longitud",
     "&Unité de longueur", "&Unità di lunghezza"),
    ("frMain.Settings", 29, "C", "&Settings", "&Einstellungen", "&Configuración", "&Paramètres",
     "&Impostazioni"),
    ("frMain.Englis1", 30, "C", "English", "Englisch", "Inglés", "Anglais", "Inglese"),
    ("frMain.French4", 31, "C", "French", "Französisch", "Francés", "Français", "Francese"),
    ("frMain.German2", 32, "C", "German", "Deutsch", "Alemán", "Allemand", "Tedesco"),
    ("frMain.Italian5", 33, "C", "Italian", "Italienisch", "Italiano", "Italien", "Italiano"),
    ("frMain.Spanish3", 34, "C", "Spanish", "Spanisch", "Español", "Espagnol", "Spagnolo"),
    ("frMain.N2", 35, "C", "&?", "&?", "&?", "&?", "&?"),
    ("frMain.Info1", 36, "C", "&Info", "&Info", "&Información", "&Infos", "&Informazioni"),
    ("frMain.Window1", 37, "C", "&Window", "&Fenster", "&Ventana", "Fe&nêtre", "Fi&nestra"),
    ("frMain.Cascade1", 38, "C", "&Cascade", "Ü&berlappend", "&Cascada", "&Cascade", "&Cascata"),
    ("frMain.TileHor2", 39, "C", "Tile &horizontally", "&Horizontal anordnen", "Mosaico &horizontal",
     "Mosaïque &horizontale", "Affianca &orizzontalmente"),
    ("frMain.TileVer3", 40, "C", "Tile &vertically", "&Vertikal anordnen", "Mosaico &vertical",
     "Mosaïque &verticale", "Affianca &verticalmente"),
    ("frMain.Minim4", 41, "C", "&Minimize all", "Alle &minimieren", "&Minimizar todo", "&Réduire tout",
     "&Riduci tutte"),
    ("frMain.Close5", 42, "C", "C&lose all", "Alle &schließen", "Ce&rrar todo", "&Fermer tout",
     "C&hiudi tutte"),
    # Main window header and toolbar
    ("frMain.st1", 100, "C", "Machine:", "Maschine:", "Máquina:", "Machine :", "Macchina:"),
    ("frMain.st2", 101, "C", "Job:", "Auftrag:", "Trabajo:", "Travail :", "Lavoro:"),
    ("frMain.tb1", 1010, "C", "Trend", "Trend", "Tendencia", "Tendance", "Andamento"),
    ("frMain.tb1", 1010, "H", "Trend of the selected fields", "Trend der gewählten Felder",
     "Tendencia de los campos elegidos", "Tendance des champs choisis", "Andamento dei campi scelti"),
    ("frMain.tb2", 1011, "C", "Strip", "Messstreifen", "Tira de control", "Bande de contrôle",
     "Striscia di controllo"),
    ("frMain.tb2", 1011, "H", "Show the selected control strips", "Gewählte Messstreifen zeigen",
     "Mostrar las tiras de control elegidas", "Afficher les bandes de contrôle choisies",
     "Mostra le strisce di controllo scelte"),
    ("frMain.tb3", 1012, "C", "Report", "Bericht", "Informe", "Rapport", "Rapporto"),
    ("frMain.tb3", 1012, "H", "Show the report stored for the job", "Gespeicherten Bericht des Auftrags zeigen",
     "Mostrar el informe guardado del trabajo", "Afficher le rapport enregistré du travail",
     "Mostra il rapporto salvato del lavoro"),
    ("frMain.tb4", 1013, "C", "Density alarm trend", "Dichte-Alarmverlauf", "Alarmas de densidad",
     "Alarmes de densité", "Allarmi di densità"),
    ("frMain.tb4", 1013, "H", "Where the solids were out of alarm tolerance",
     "Wo die Volltöne außerhalb der Alarmtoleranz lagen",
     "Dónde los sólidos estuvieron fuera de la tolerancia de alarma",
     "Où les aplats étaient hors de la tolérance d'alarme",
     "Dove i pieni erano fuori dalla tolleranza di allarme"),
    ("frMain.tb5", 1014, "C", "Dot area alarm trend", "Tonwert-Alarmverlauf", "Alarmas de área de punto",
     "Alarmes de valeur tonale", "Allarmi area del punto"),
    ("frMain.tb5", 1014, "H", "Where the halftones were out of alarm tolerance",
     "Wo die Rastertöne außerhalb der Alarmtoleranz lagen",
     "Dónde los tramados estuvieron fuera de la tolerancia de alarma",
     "Où les tramés étaient hors de la tolérance d'alarme",
     "Dove i retini erano fuori dalla tolleranza di allarme"),
    # Buttons shared by the dialogs
    ("btOk", 50, "C", "&OK", "&OK", "&Aceptar", "&OK", "&OK"),
    ("btCancel", 51, "C", "&Cancel", "&Abbrechen", "&Cancelar", "&Annuler", "&Annulla"),
    # Job dialog
    ("frJob", 2000, "C", "Open job", "Auftrag öffnen", "Abrir trabajo", "Ouvrir un travail", "Apri lavoro"),
    # Installation list and machine dialog
    ("frInstal", 3000, "C", "Machine list", "Maschinenliste", "Lista de máquinas", "Liste des machines",
     "Elenco macchine"),
    ("frInstal.btAdd", 3001, "C", "&Add", "&Hinzufügen", "Añad&ir", "A&jouter", "A&ggiungi"),
    ("frInstal.btChange", 3002, "C", "C&hange", "Ä&ndern", "&Modificar", "&Modifier", "&Modifica"),
    ("frInstal.btDelete", 3003, "C", "&Delete", "&Löschen", "&Eliminar", "&Supprimer", "&Elimina"),
    ("frSetMachine", 4000, "C", "Machine", "Maschine", "Máquina", "Machine", "Macchina"),
    ("frSetMachine.Label1", 4001, "C", "Machine name", "Maschinenname", "Nombre de máquina",
     "Nom de la machine", "Nome macchina"),
    ("frSetMachine.Label2", 4002, "C", "Data folder", "Datenordner", "Carpeta de datos", "Dossier de données",
     "Cartella dati"),
    ("frSetMachine.sp1", 4003, "C", "...", "...", "...", "...", "..."),
    ("frSetMachine.sp1", 4003, "H", "Choose the data folder", "Datenordner wählen",
     "Elegir la carpeta de datos", "Choisir le dossier de données", "Scegli la cartella dati"),
    ("frmSplash.btnClose", 4007, "C", "OK", "OK", "Aceptar", "OK", "OK"),
    # Trend, strip and alarm windows
    ("frTrend", 5000, "C", "Trend", "Trend", "Tendencia", "Tendance", "Andamento"),
    ("frTrend.Label3", 48, "C", "Zoom Y", "Zoom Y", "Zoom Y", "Zoom Y", "Zoom Y"),
    ("frTrend.Label1", 49, "C", "Zoom X", "Zoom X", "Zoom X", "Zoom X", "Zoom X"),
    ("frStrip", 6000, "C", "Strip", "Messstreifen", "Tira de control", "Bande de contrôle",
     "Striscia di controllo"),
    ("frStrip.lb1", 6001, "C", "Reference value", "Sollwert", "Valor de referencia", "Valeur de référence",
     "Valore di riferimento"),
    ("frStrip.lb2", 6002, "C", "Wavelength", "Wellenlänge", "Longitud de onda", "Longueur d'onde",
     "Lunghezza d'onda"),
    ("frStrip.lb3", 6003, "C", "Warning", "Voralarm", "Prealarma", "Préalarme", "Preallarme"),
    ("frStrip.lb4", 6004, "C", "Alarm", "Alarm", "Alarma", "Alarme", "Allarme"),
    ("frStrip.lb5", 6005, "C", "Average value", "Mittelwert", "Valor medio", "Valeur moyenne", "Valore medio"),
    ("frStrip.lb6", 6006, "C", "Std. deviation", "Standardabw.", "Desv. estándar", "Écart type",
     "Dev. standard"),
    ("frStrip.lb7", 6007, "C", "Out of alarm", "Außer Toleranz", "Fuera de tolerancia", "Hors tolérance",
     "Fuori tolleranza"),
    ("frStrip.lb8", 6008, "C", "Out of alarm (%)", "Außer Toleranz (%)", "Fuera de tol. (%)",
     "Hors tolérance (%)", "Fuori toll. (%)"),
    # Field selection and inking-unit dialogs
    ("frDisplays", 7000, "C", "Displays", "Anzeigen", "Vistas", "Affichages", "Visualizzazioni"),
]
# Every control of a dialog has an accelerator of its own in every language: the strip
# switches take their digit, and the buttons of one dialog never share a letter with each
# other or with OK and Cancel.
for s in range(1, 5):
    ENTRIES.append((f"frDisplays.cb{s}", 7000 + s, "C", f"Strip &{s}", f"Streifen &{s}", f"Tira &{s}",
                    f"Bande &{s}", f"Striscia &{s}"))
ENTRIES += [
    ("frDisplays.pbAllOfInking", 7006, "C", "&By inking unit", "Nach &Farbwerk", "Por &unidad de tinta",
     "Par &groupe d'encrage", "Per &gruppo colore"),
    ("frDisplays.pbAllSolid", 7007, "C", "All &solids", "Alle &Volltöne", "Todos los &sólidos",
     "Tous les a&plats", "Tutti i &pieni"),
    ("frDisplays.pbAllHalftones", 7008, "C", "All &halftones", "Alle &Rastertöne", "Todos los &tramados",
     "Tous les &tramés", "Tutti i &retini"),
    ("frDisplays.pbActive", 7009, "C", "Ac&tivate all", "Alle a&ktivieren", "Acti&var todo",
     "Tout a&ctiver", "A&ttiva tutto"),
    ("frDisplays.pbDeactive", 7010, "C", "&Deactivate all", "Alle &deaktivieren", "&Desactivar todo",
     "Tout &désactiver", "&Disattiva tutto"),
    ("frDisplays.pbAllS1", 7011, "C", "&All of strip 1", "&Ganzer Streifen 1", "T&oda la tira 1",
     "To&ute la bande 1", "T&utta la striscia 1"),
    ("frDisplays.pbAllS2", 7012, "C", "A&ll of strip 2", "Ganzer &Streifen 2", "Toda &la tira 2",
     "Toute &la bande 2", "Tutta &la striscia 2"),
    ("frDisplays.pbAllS3", 7013, "C", "All o&f strip 3", "Ganzer S&treifen 3", "Toda la t&ira 3",
     "Toute la &bande 3", "Tutta la &striscia 3"),
    ("frDisplays.pbAllS4", 7014, "C", "All of stri&p 4", "Ganzer Str&eifen 4", "Toda la ti&ra 4",
     "Toute la ba&nde 4", "Tutta la str&iscia 4"),
]
ENTRIES += [
    # Stored report preview
    ("FrmPreview", 8000, "C", "Preview", "Vorschau", "Vista previa", "Aperçu", "Anteprima"),
    ("FrmPreview.btnClose", 1101, "C", "Close", "Schließen", "Cerrar", "Fermer", "Chiudi"),
    ("FrmPreview.btnClose", 1101, "H", "Close the preview", "Vorschau schließen", "Cerrar la vista previa",
     "Fermer l'aperçu", "Chiudi l'anteprima"),
    ("FrmPreview.btnPrevious", 5101, "H", "Previous page", "Vorherige Seite", "Página anterior",
     "Page précédente", "Pagina precedente"),
    ("FrmPreview.btnNext", 5102, "H", "Next page", "Nächste Seite", "Página siguiente", "Page suivante",
     "Pagina successiva"),
    ("FrmPreview.btnPrint", 5105, "H", "Print the report pages", "Berichtsseiten drucken",
     "Imprimir las páginas del informe", "Imprimer les pages du rapport", "Stampa le pagine del rapporto"),
    ("FrmPreview.lPage", 5107, "C", "Page", "Seite", "Página", "Page", "Pagina"),
    # Messages
    ("msg.NoJobData", 5, "MSG", "No job data found", "Keine Auftragsdaten gefunden",
     "No se encontraron datos del trabajo", "Aucune donnée de travail trouvée", "Nessun dato del lavoro trovato"),
    ("msg.AlarmPassed", 10, "MSG", "In tolerance", "In Toleranz", "En tolerancia", "En tolérance",
     "In tolleranza"),
    ("msg.AlarmFailed", 11, "MSG", "Out of tolerance", "Außer Toleranz", "Fuera de tolerancia",
     "Hors tolérance", "Fuori tolleranza"),
    ("msg.Strip", 12, "MSG", "Strip", "Streifen", "Tira", "Bande", "Striscia"),
    ("msg.Field", 13, "MSG", "Field", "Feld", "Campo", "Champ", "Campo"),
    ("msg.NoStoredReport", 14, "MSG", "No report is stored for this job.",
     "Für diesen Auftrag ist kein Bericht gespeichert.", "No hay ningún informe guardado para este trabajo.",
     "Aucun rapport n'est enregistré pour ce travail.", "Nessun rapporto salvato per questo lavoro."),
    ("msg.DeleteMachine", 16, "MSG", "Delete the selected machine?", "Die gewählte Maschine löschen?",
     "¿Eliminar la máquina seleccionada?", "Supprimer la machine sélectionnée ?",
     "Eliminare la macchina selezionata?"),
    ("msg.JobRowMissing", 17, "MSG", "is missing from the job table.", "fehlt in der Auftragstabelle.",
     "no está en la tabla de trabajos.", "est absent de la table des travaux.",
     "non è presente nella tabella dei lavori."),
    ("msg.NoMeasurements", 18, "MSG", "This job has no measurements.", "Dieser Auftrag hat keine Messwerte.",
     "Este trabajo no tiene mediciones.", "Ce travail n'a aucune mesure.", "Questo lavoro non ha misure."),
    ("msg.Page", 19, "MSG", "Page", "Seite", "Página", "Page", "Pagina"),
    ("msg.ColNr", 2001, "MSG", "No.", "Nr.", "N.º", "N°", "N."),
    ("msg.ColJob", 2002, "MSG", "Job", "Auftrag", "Trabajo", "Travail", "Lavoro"),
    ("msg.ColStart", 2003, "MSG", "Start", "Beginn", "Inicio", "Début", "Inizio"),
    ("msg.ColEnd", 2004, "MSG", "End", "Ende", "Fin", "Fin", "Fine"),
    ("msg.AlarmAxis", 2005, "MSG", "Alarm", "Alarm", "Alarma", "Alarme", "Allarme"),
]
ENTRIES += [
    # Strip window: read-out of the patch under the mouse
    ("msg.StripSolid", 9200, "MSG", "solid", "Vollton", "tono lleno", "aplat", "pieno"),
    ("msg.StripHalftoneOf", 9201, "MSG", "halftone of field %1", "Raster von Feld %1",
     "trama del campo %1", "trame du champ %1", "retino del campo %1"),
    ("msg.StripInkingUnit", 9202, "MSG", "Inking unit %1", "Farbwerk %1", "Grupo entintador %1",
     "Groupe d'encrage %1", "Gruppo inchiostratore %1"),
    ("msg.StripColour", 9203, "MSG", "Colour: RGB %1, %2, %3", "Farbe: RGB %1, %2, %3",
     "Color: RGB %1, %2, %3", "Couleur : RVB %1, %2, %3", "Colore: RGB %1, %2, %3"),
    ("msg.StripNoColour", 9204, "MSG", "No colour recorded", "Keine Farbe hinterlegt",
     "Sin color registrado", "Aucune couleur enregistrée", "Nessun colore registrato"),
    # Files and settings
    ("msg.JobNotRemembered", 9400, "MSG",
     "The job is open, but it could not be remembered for the next start.",
     "Der Auftrag ist geöffnet, konnte aber nicht für den nächsten Start gespeichert werden.",
     "El trabajo está abierto, pero no se pudo recordar para el próximo inicio.",
     "Le travail est ouvert, mais il n'a pas pu être mémorisé pour le prochain démarrage.",
     "Il lavoro è aperto, ma non è stato possibile ricordarlo per il prossimo avvio."),
]

# Stored report preview: pages that cannot be drawn (9430-9449).
ENTRIES += [
    ("msg.PageTooLarge", 9430, "MSG", "This page is too large to be shown.",
     "Diese Seite ist zu groß, um angezeigt zu werden.", "Esta página es demasiado grande para mostrarla.",
     "Cette page est trop grande pour être affichée.",
     "Questa pagina è troppo grande per essere visualizzata."),
    # Job list filter and row tooltips, the Info window, the header buttons' hints and the
    # field selection dialog's buttons (9500-9599)
    ("frJob.edFilter", 9500, "MSG", "Filter by number, name or code",
     "Nach Nummer, Name oder Code filtern", "Filtrar por número, nombre o código",
     "Filtrer par numéro, nom ou code", "Filtra per numero, nome o codice"),
    ("frJob.tipStart", 9501, "MSG", "Start", "Beginn", "Inicio", "Début", "Inizio"),
    ("frJob.tipEnd", 9502, "MSG", "End", "Ende", "Fin", "Fin", "Fine"),
    ("frmSplash.lVersion", 9503, "MSG", "Version", "Version", "Versión", "Version", "Versione"),
    ("frmSplash.lNotice", 9504, "MSG", "Reads the job data the press records; writes nothing back.",
     "Liest die Auftragsdaten der Druckmaschine; schreibt nichts zurück.",
     "Lee los datos de trabajo de la prensa; no escribe nada en ellos.",
     "Lit les données de travail enregistrées par la presse ; n'y écrit rien.",
     "Legge i dati dei lavori registrati dalla macchina; non vi scrive nulla."),
    ("frmSplash.imgSplash", 9505, "MSG", "Colour measurement data of every print job",
     "Farbmessdaten jedes Druckauftrags", "Datos de medición del color de cada trabajo",
     "Mesures de couleur de chaque travail d'impression",
     "Misure del colore di ogni lavoro di stampa"),
    ("frMain.SelJobBtn", 9510, "H", "Open a job", "Auftrag öffnen", "Abrir un trabajo",
     "Ouvrir un travail", "Apri un lavoro"),
    ("frMain.PrintBtn", 9511, "H", "Print the active window", "Aktives Fenster drucken",
     "Imprimir la ventana activa", "Imprimer la fenêtre active", "Stampa la finestra attiva"),
    ("frMain.setDisplay", 9512, "H", "Choose the fields to show", "Anzuzeigende Felder wählen",
     "Elegir los campos que se muestran", "Choisir les champs à afficher",
     "Scegli i campi da mostrare"),
]

ENTRIES += [
    # Trend window: the statistics the viewer computes itself
    ("frTrend.lbStatistics", 9120, "C", "Computed by the viewer", "Vom Viewer berechnet",
     "Calculado por el visor", "Calculé par le visualiseur", "Calcolato dal visualizzatore"),
    ("frTrend.lbStatistics", 9120, "H",
     "Figures this viewer computes from the measurements in the chart, not those stored by the press",
     "Vom Viewer aus den Messwerten der Grafik berechnet, nicht die von der Maschine gespeicherten Werte",
     "Cifras que el visor calcula con las mediciones del gráfico, no las guardadas por la máquina",
     "Valeurs calculées par le visualiseur à partir des mesures du graphique, pas celles enregistrées par la machine",
     "Valori calcolati dal visualizzatore dalle misure del grafico, non quelli salvati dalla macchina"),
    ("frTrend.stCount", 9121, "C", "Points", "Punkte", "Puntos", "Points", "Punti"),
    ("frTrend.stMean", 9122, "C", "Mean", "Mittel", "Media", "Moyenne", "Media"),
    ("frTrend.stDeviation", 9123, "C", "Std. dev.", "Std.-Abw.", "Desv. típ.", "Écart type",
     "Dev. std."),
    ("frTrend.stOutOfAlarm", 9124, "C", "Out of alarm", "Außer Alarm", "Fuera alarma", "Hors alarme",
     "Fuori allarme"),
    ("frTrend.stCpk", 9125, "C", "Cpk", "Cpk", "Cpk", "Cpk", "Cpk"),
    # Read-outs of the trend and alarm charts
    ("frAlarm.Label1", 9126, "C", "Status", "Status", "Estado", "État", "Stato"),
    ("msg.ReadSheet", 9130, "MSG", "Sheet", "Bogen", "Pliego", "Feuille", "Foglio"),
    ("msg.ReadLength", 9131, "MSG", "Length", "Länge", "Longitud", "Longueur", "Lunghezza"),
    ("msg.ReadMeasured", 9132, "MSG", "Measured", "Gemessen", "Medido", "Mesuré", "Misurato"),
    ("msg.ReadReference", 9133, "MSG", "Reference", "Sollwert", "Referencia", "Référence", "Riferimento"),
    ("msg.ReadWarning", 9134, "MSG", "Warning", "Warnung", "Aviso", "Avertissement", "Preallarme"),
    ("msg.ReadAlarm", 9135, "MSG", "Alarm", "Alarm", "Alarma", "Alarme", "Allarme"),
    ("msg.ReadInsideWarning", 9136, "MSG", "inside the warning band", "innerhalb der Warngrenzen",
     "dentro de la banda de aviso", "dans la bande d'avertissement", "entro la fascia di preallarme"),
    ("msg.ReadInsideAlarm", 9137, "MSG", "beyond warning, inside the alarm band",
     "über der Warngrenze, innerhalb der Alarmgrenzen", "fuera del aviso, dentro de la banda de alarma",
     "hors avertissement, dans la bande d'alarme", "oltre il preallarme, entro la fascia di allarme"),
    ("msg.ReadOutOfAlarm", 9138, "MSG", "out of alarm", "außerhalb der Alarmgrenzen",
     "fuera de la banda de alarma", "hors de la bande d'alarme", "fuori dalla fascia di allarme"),
    ("msg.ReadMetres", 9139, "MSG", "m", "m", "m", "m", "m"),
    ("msg.ReadFeet", 9140, "MSG", "ft", "ft", "pies", "pi", "piedi"),
    ("msg.ReadScanAt", 9141, "MSG", "Scan at", "Messung bei", "Medición en", "Mesure à", "Misura a"),
    ("msg.ReadFieldsOut", 9142, "MSG", "Out of alarm:", "Außerhalb der Alarmgrenzen:",
     "Fuera de alarma:", "Hors alarme :", "Fuori allarme:"),
    ("msg.ReadAllInside", 9143, "MSG", "All fields inside the alarm tolerance",
     "Alle Felder innerhalb der Alarmtoleranz", "Todos los campos dentro de la tolerancia de alarma",
     "Tous les champs dans la tolérance d'alarme", "Tutti i campi entro la tolleranza di allarme"),
    ("msg.ReadRunStart", 9144, "MSG", "Start of the run", "Beginn des Drucks", "Inicio de la tirada",
     "Début du tirage", "Inizio della tiratura"),
    ("msg.ReadRunEnd", 9145, "MSG", "End of the run", "Ende des Drucks", "Fin de la tirada",
     "Fin du tirage", "Fine della tiratura"),
]


# The Window menu's entry for the list of every child window, and that list (9520-9529).
ENTRIES += [
    ("frMain.MoreWindows", 9520, "MSG", "More &windows...", "&Weitere Fenster...", "Más ven&tanas...",
     "&Autres fenêtres...", "Altre &finestre..."),
    ("frWindows", 9521, "MSG", "Windows", "Fenster", "Ventanas", "Fenêtres", "Finestre"),
    ("frWindows.edFilter", 9522, "MSG", "Filter by title", "Nach Titel filtern", "Filtrar por título",
     "Filtrer par titre", "Filtra per titolo"),
]


def main() -> None:
    lines = ["\t".join(HEADER)]
    for entry in ENTRIES:
        assert len(entry) == len(HEADER), entry
        assert all("\t" not in str(f) and "\n" not in str(f) for f in entry), entry
        lines.append("\t".join(str(f) for f in entry))
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "OstrelViewer.lng"
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1252"))
    print(f"{out}: {len(ENTRIES)} entries")


if __name__ == "__main__":
    main()
