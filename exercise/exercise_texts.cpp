/*
 * Holds the words of the exercise's screens as two constant tables, one Italian and one English,
 * and hands out the one asked for. A caller turns a name such as "en" into a Language with
 * languageNamed, settles what to do when that gives nothing, and passes the language to
 * exerciseTexts for its table. The tables are built at program start and never change after that,
 * so readers share them without copying. Because they hold vectors and maps, a static initializer
 * in another source file must not read them: they may not be built yet.
 */
#include "exercise/exercise_texts.h"

namespace {

// The initializers must stand in the order of the struct's members, and a text left out compiles
// as a null pointer, so a new member needs an entry in both tables. Accented letters are single
// code page 437 bytes, which keeps size() equal to the columns used: "\x85" is one cell, where
// UTF-8 would count two. A hex escape swallows the hex digits that follow it, so before a digit or
// a letter from a to f the literal has to be split in two. The comma ending "#######," belongs to
// the number template, eight characters in all.
const ExerciseTexts kItalian = {
    .introduction =
        {
            "Programma per trasmettere nominativi casuali tratti da PED versione 4,",
            "con adattamento automatico della velocit\x85 secondo gli errori inferiori",
            "a quanto scelto e con variazione del suono.",
            "dovivod2 per Linux: trasmissione Morse su scheda audio, schermo di terminale.",
            "Versione 0.1, dicembre 2026.",
            "Press enter to start",
        },
    .usage =
        {
            "Devi  caricare  un  file  qualsiasi  tratto  da  PED",
            "versioni 4  e devi indicare il numero max di  errori",
            "affinch\x8a non diminuisca automaticamente la velocit\x85,",
            "separando  i  due  dati  con  una  virgola. Esempio:",
            "",
            "DOVIVOD2 C:\\PED.CW\\CQWPX.PED,3",
            "",
            "Quando il numero di errori \x8a 0 si ottiene un punteggio",
            "che tiene conto della velocit\x85 e della precisione.",
        },
    .savedSpeed = "La velocita dell'esercizio sar\x85 uguale a #### CPM",
    .confirmPrompt = "la confermi <S/N> ",
    .confirmYes = 'S',
    .speedQuestion = "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:",
    .speedHeader = "Velocita=#### CPM",
    .toneHeader = "Suono=####",
    .bestEvaluationHeader = "Migliore val.=######.##",
    .bestSpeedHeader = "Migliore vel.=#### CPM",
    .bestScoreHeader = "Migliore punt.=#######,",
    .pressEnterToStart = "Press enter to start",
    .answerErrors = "                     Errori=",
    .sentSpeed = "#### CPM - Massima velocit\x85=",
    .promptRow = "Press enter to repeat, n-enter to stop, frecce per cambiare velocit\x85 e suono",
    .points = "Punti=#######,",
    .totalScore = "Punteggio totale=#######,",
    .attempts = "Tentativi=###",
    .totalErrors = "Errori=###",
    .evaluation = "Valutazione=######.##",
    .redo = "Ricominciare da capo",
    .hint = {.typed = "scritto", .missing = "manca", .extra = "in pi\x97"},
    .labelError = "errore",
    .labelErrors = "errori",
    .errorNumber = "Errore n.",
    .runErrors =
        {
            {5, "Chiamata di funzione non lecita"},
            {6, "Overflow"},
            {11, "Divisione per zero"},
            {13, "Mancata corrispondenza dei tipi"},
            {52, "Nome o numero di file errato"},
            {53, "File non trovato"},
            {57, "Errore di I/O su periferica"},
            {61, "Disco pieno"},
            {62, "Input oltre la fine del file"},
            {63, "Numero del record errato"},
            {64, "Nome del file errato"},
            {67, "Troppi file"},
            {70, "Permesso negato"},
            {71, "Disco non pronto"},
            {72, "Errore di supporto del disco"},
            {75, "Errore di accesso al percorso di ricerca del file"},
            {76, "Percorso di ricerca non trovato"},
        },
    // The errors give their lines in Italian.
    .reasons = {},
    .unknownRunError = "Errore non visualizzabile",
    .fatalWhere = " nel riga 0 del modulo DOVIVOD2 all'indirizzo ",
    .interrupted = "*Interruzione*",
    .pressAKey = "Premere un tasto per tornare al sistema",
    .soundLost = "Suono perso: il dispositivo audio non risponde. Esercizio terminato.",
};

// Leading spaces pad a label to its Italian length: "   Speed=" and "Velocita=" both take nine
// characters, so a header printed from column 3 has its number at column 12 in both. Trimming them
// would move the label away from the cells where the number is rewritten. The double space in
// sentSpeed does the same work. savedSpeed is free of this and only has to fit its row. confirmYes
// must agree with the letter offered in confirmPrompt. Most reasons are lower-case fragments that
// follow a file name and a colon, while kNoWholeRecord is a whole sentence that starts its row.
const ExerciseTexts kEnglish = {
    .introduction =
        {
            "A program that sends random callsigns taken from PED version 4,",
            "slowing down or speeding up by itself as you make more or fewer",
            "errors than you allow, and changing the pitch as it goes.",
            "dovivod2 for Linux: Morse on the sound card, on a terminal screen.",
            "Version 0.1, December 2026.",
            "Press enter to start",
        },
    .usage =
        {
            "Give a callsign file made by PED version 4",
            "and the most wrong characters a callsign may have",
            "before the speed is lowered by itself,",
            "the two separated by a comma. Example:",
            "",
            "DOVIVOD2 C:\\PED.CW\\CQWPX.PED,3",
            "",
            "With 0 errors allowed you also get a score",
            "that rewards both speed and accuracy.",
        },
    .savedSpeed = "The exercise will start at #### CPM",
    .confirmPrompt = "keep this speed <Y/N> ",
    .confirmYes = 'Y',
    .speedQuestion = "TYPE THE SPEED (CPM) TO START THE EXERCISE AT:",
    .speedHeader = "   Speed=#### CPM",
    .toneHeader = "Pitch=####",
    .bestEvaluationHeader = "  Best rating=######.##",
    .bestSpeedHeader = "   Best speed=#### CPM",
    .bestScoreHeader = "    Best score=#######,",
    .pressEnterToStart = "Press enter to start",
    .answerErrors = "                     Errors=",
    .sentSpeed = "#### CPM -  Top clean speed=",
    .promptRow = "Press enter to repeat, n-enter to stop, arrows to change speed and pitch",
    .points = "Score=#######,",
    .totalScore = "     Total score=#######,",
    .attempts = " Attempts=###",
    .totalErrors = "Errors=###",
    .evaluation = "     Rating=######.##",
    .redo = "Redo from start",
    .hint = {.typed = "typed", .missing = "missing", .extra = "extra"},
    .labelError = "error",
    .labelErrors = "errors",
    .errorNumber = "Error no.",
    .runErrors =
        {
            {5, "Illegal function call"},
            {6, "Overflow"},
            {11, "Division by zero"},
            {13, "Type mismatch"},
            {52, "Bad file name or number"},
            {53, "File not found"},
            {57, "Device I/O error"},
            {61, "Disk full"},
            {62, "Input past end of file"},
            {63, "Bad record number"},
            {64, "Bad file name"},
            {67, "Too many files"},
            {70, "Permission denied"},
            {71, "Disk not ready"},
            {72, "Disk media error"},
            {75, "Path/File access error"},
            {76, "Path not found"},
        },
    .reasons =
        {
            {ErrorReason::kFileMissing, "the file does not exist"},
            {ErrorReason::kFolderMissing, "a folder of the path does not exist"},
            {ErrorReason::kNotAFolder, "a part of the path is not a folder"},
            {ErrorReason::kTooManyLinks, "too many symbolic links"},
            {ErrorReason::kNameTooLong, "name too long"},
            {ErrorReason::kDiskFull, "no space left on the disk"},
            {ErrorReason::kQuotaFull, "disk quota exceeded"},
            {ErrorReason::kFileTooLarge, "file too large"},
            {ErrorReason::kTooManyOpen, "too many open files"},
            {ErrorReason::kReadOnly, "read-only file system"},
            {ErrorReason::kFileBusy, "file in use"},
            {ErrorReason::kNotPermitted, "operation not permitted"},
            {ErrorReason::kAccessDenied, "access denied"},
            {ErrorReason::kIsAFolder, "is a folder"},
            {ErrorReason::kMediumError, "read or write error on the medium"},
            {ErrorReason::kNoDevice, "device not available"},
            {ErrorReason::kNotARegularFile, "not a regular file (a folder, FIFO or device)"},
            {ErrorReason::kNoWholeRecord, "The callsign file holds no whole record of 80 bytes"},
            {ErrorReason::kNothingToSend, "No callsign to send in the file after 1000 draws"},
        },
    .unknownRunError = "Unprintable error",
    .fatalWhere = " in line 0 of module DOVIVOD2 at address ",
    .interrupted = "*Break*",
    .pressAKey = "Press any key to return to the system",
    .soundLost = "Sound lost: the audio device does not answer. Exercise ended.",
};

}  // namespace

// The match is exact and case-sensitive: "en" gives kEnglish, while "EN", "en_US" and an empty
// name give no value. Nothing falls back to a default here, so the caller can tell an unknown name
// from a chosen language and must check the result before using it. A new language needs its name
// added here as well as a table.
std::optional<Language> languageNamed(std::string_view name) {
  if (name == "it") return Language::kItalian;
  if (name == "en") return Language::kEnglish;
  return std::nullopt;
}

// The reference is to a table that lives until the program ends, so it may be kept, and the text
// pointers in it are string literals that nobody frees. Repeated calls for one language return the
// same object.
const ExerciseTexts& exerciseTexts(Language language) {
  // Italian is the answer for whatever is not kEnglish, so another enumerator would show Italian
  // screens, with no complaint from the compiler, until it has a branch of its own here.
  return language == Language::kEnglish ? kEnglish : kItalian;
}
