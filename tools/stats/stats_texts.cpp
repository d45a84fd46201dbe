/*
 * Keeps the wording of the statistics panels in two constant tables, one Italian and one English,
 * and picks one by language. A caller gets a whole table and builds its lines from the fields,
 * setting numbers and dates between a piece and its matching end piece. The spaces and brackets
 * around such a value belong to the pieces, so an edit that trims them runs words and figures
 * together. The tables share no text, so a change of meaning has to be made in both.
 */
#include "tools/stats/stats_texts.h"

namespace {

// The initialisers must stay in the order the struct declares its fields, and a pointer field left
// out would become null rather than an empty text. In charactersHead the runs of spaces do the
// aligning: inviati, errati, tasso and minimo end at columns 20, 27, 34 and 41, and confusioni
// begins after two more spaces.
const StatsTexts kItalian = {
    .scoreTitle = "Punteggio totale (",
    .scoreTitleEnd = " nominativi, 0 errori)",
    .noCompleteSession = "nessun esercizio completo",
    .scoreKey = "Completo: ",
    .scoreKeyEnd = " nominativi risposti con 0 errori ammessi",
    .speedTitle = "Velocità migliore senza errori (CPM)",
    .speedTitleAscii = "Velocita' migliore senza errori (CPM)",
    .noErrorFreeCallsign = "nessun nominativo senza errori",
    .speedKey = "Un punto per esercizio, il primo a sinistra",
    .calendarTitle = "Calendario, 12 settimane fino al ",
    .calendarTitleEnd = " (risposte al giorno)",
    .weekdays = {"lun", "mar", "mer", "gio", "ven", "sab", "dom"},
    .months = {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
    .daysInARow = "Giorni consecutivi: ",
    .calendarKeyMore = "e oltre",
    .charactersTitle = "Caratteri alla prima ricezione (",
    .charactersTitleEnd = " nominativi)",
    .charactersHead = "car Morse    inviati errati  tasso minimo  confusioni",
    .missing = "mancante",
    .errorsByPosition = "Errori per posizione:",
    .withSlash = "Nominativi con \"/\":",
    .withoutSlash = "senza:",
    .ofCharacters = "di",
    .characters = "caratteri",
    .charactersKey = "minimo: al 95% il tasso vero non scende sotto; la lista ne segue l'ordine",
    .fadeTitle = "Caratteri per affievolimento (",
    .fadeTitleEnd = " nominativi con le cifre della banda)",
    .fadeCharacter = "car",
    .fadeBelow = "sotto",
    .fadeAll = "tutti",
    .fadeKey =
        "dB: potenza media dei toni del carattere nella banda, 0 dB la media; errati/inviati e "
        "tasso alla prima ricezione",
    .sessions = "Esercizi: ",
    .answers = ", risposte: ",
    .from = ", dal ",
    .to = " al ",
    .nothingRecorded = "Nessun esercizio registrato",
};

// The heads differ in length from the Italian ones but end at the same columns: sent is three
// letters shorter than inviati, so three more spaces precede it. Both speed titles are alike
// because the English one has no accented letter to replace.
const StatsTexts kEnglish = {
    .scoreTitle = "Total score (",
    .scoreTitleEnd = " callsigns, 0 errors)",
    .noCompleteSession = "no complete session",
    .scoreKey = "Complete: ",
    .scoreKeyEnd = " callsigns answered with 0 errors allowed",
    .speedTitle = "Best error-free speed (CPM)",
    .speedTitleAscii = "Best error-free speed (CPM)",
    .noErrorFreeCallsign = "no callsign copied without errors",
    .speedKey = "One point per session, the first on the left",
    .calendarTitle = "Calendar, 12 weeks up to ",
    .calendarTitleEnd = " (answers a day)",
    .weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
    .months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    .daysInARow = "Days in a row: ",
    .calendarKeyMore = "or more",
    .charactersTitle = "Characters at first copy (",
    .charactersTitleEnd = " callsigns)",
    .charactersHead = "chr Morse       sent missed   rate lowest  copied as",
    .missing = "missing",
    .errorsByPosition = "Errors by position:",
    .withSlash = "Callsigns with \"/\":",
    .withoutSlash = "without:",
    .ofCharacters = "of",
    .characters = "characters",
    .charactersKey = "lowest: 95% sure that the true rate is no lower; the list is in its order",
    .fadeTitle = "Characters by fade (",
    .fadeTitleEnd = " callsigns with the band's figures)",
    .fadeCharacter = "chr",
    .fadeBelow = "below",
    .fadeAll = "all",
    .fadeKey =
        "dB: the mean power of the character's tones in the band, 0 dB the average; "
        "missed/sent and the rate at first copy",
    .sessions = "Sessions: ",
    .answers = ", answers: ",
    .from = ", from ",
    .to = " to ",
    .nothingRecorded = "No session recorded",
};

}  // namespace

// The reference is to a table that lasts as long as the program, so callers may keep it and its
// pointers without copying.
const StatsTexts& statsTexts(Language language) {
  // Every value but kEnglish gets Italian, so a further language needs its own case here as well
  // as a table.
  return language == Language::kEnglish ? kEnglish : kItalian;
}
