/*
 * Builds the Markdown reference page of the template tags and hands out the examples printed on it
 * as data, so that page and rendered results can be compared. The prose, field descriptions and
 * examples sit in constant tables and section lists, which markdown() joins with the field
 * catalogue in a fixed order: sample, introduction, fields, closing sections. examples() flattens
 * the same example tables into rows. Their expected results hold only for a service filled by
 * fillSampleService() and a clock standing at sampleMoment(), so these two, the sample's
 * description and the result strings have to change together. descriptionMismatches() compares the
 * descriptions with the catalogue in both directions.
 */
#include "tagreference/TagReference.h"

#include <QHash>
#include <QTimeZone>

#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/FieldCatalogue.h"
#include "templates/TemplateRenderer.h"

namespace kestrune::tagreference {

namespace {

// What each catalogue word gives. The catalogue itself holds only the words; a word added to it
// without a line here fails the reference's test.
struct FieldText {
  // Must be spelled exactly as in the catalogue, letter case included, because it serves as a hash
  // key. A word listed twice keeps its last text, and descriptionMismatches() does not notice the
  // repeat.
  const char* word;
  // Markdown for one table cell. It is printed through cell() and not code(), so a tag or element
  // name in it needs its own backticks or a Markdown reader would take it for HTML.
  const char* text;
};

// The order here has no effect on the page, which follows the catalogue's groups; the group
// comments only help in finding an entry.
constexpr FieldText kFieldTexts[] = {
    // General
    {"ItemTitle", "the item's title"},
    {"ArtistNames",
     "the item's artists that are not empty, joined by \" & \"; another separator follows as an "
     "argument (`ARTISTNAMES_, ` joins them by a comma and a blank)"},
    {"ArtistName_1", "the first artist"},
    {"ArtistName_2", "the second artist"},
    {"ArtistName_3", "the third artist"},
    // Scheduling Information
    {"ScheduledCategory", "the scheduler's category number"},
    {"ScheduledType", "the scheduler's type number"},
    {"ScheduledGender", "the scheduler's gender number"},
    {"ScheduledEra", "the scheduler's era number"},
    {"ScheduledYear", "the year the scheduler gave the item"},
    {"ScheduledCharacteristic_1",
     "the scheduler's characteristic 1 at the start of the item (`_2` to `_8` for "
     "the others)"},
    {"ScheduledCharacteristicEnd_1", "the same characteristic at the end of the item"},
    // Extended Information (items)
    {"ReferenceDateTime",
     "the date and time the playout system's reference belongs to, "
     "`yyyy-mm-dd hh:mm:ss` in local time"},
    {"PictureFilename",
     "the file name (without its folder) of the cart's first picture, or the service's "
     "no-picture file name when the cart has none; a File/FTP output can copy the picture "
     "beside its page"},
    {"ItemNumber", "the item's position in the playout log"},
    {"ItemTitleNumber", "the number of the title in the playout system's library"},
    {"ArtistNumber_1", "the number of the first artist"},
    {"ArtistNumber_2", "the number of the second artist"},
    {"ArtistNumber_3", "the number of the third artist"},
    {"ItemType",
     "the item type as a number: 0 empty, 2 cart, 3 jingle or link, 4 advert, 7 song, 9 voice link, "
     "41 news story, 42 news audio"},
    {"ItemTypeDescription_1",
     "the item type's name (\"Song\"); `_2` gives the code word (\"SONG\"), `_3` the "
     "number"},
    {"ActualEndType", "how the item ended as a number: 0 stop, 1 segue, 2 fade, 3 cold, 4 continue"},
    {"ActualEndTypeDescription_1", "that end type's name (\"Segue\"; `_2` the code word, `_3` the number)"},
    {"ScheduledEndType", "how the item was scheduled to end, as a number like ActualEndType"},
    {"ScheduledEndTypeDescription_1", "that end type's name"},
    {"ItemDate", "the date of the log the item belongs to, `yyyy-mm-dd`"},
    {"EstimatedStartDateTimeXML",
     "the estimated start as an XML element `<EstimatedStartDateTime>` in local "
     "time with its offset from UTC"},
    {"EstimatedEndDateTimeXML", "the estimated end as an XML element `<EstimatedEndDateTime>`, likewise"},
    {"EstimatedStartDateTimeGMTXML", "the estimated start as an XML element `<EstimatedStartDateTimeGMT>` in UTC"},
    {"EstimatedEndDateTimeGMTXML", "the estimated end as an XML element `<EstimatedEndDateTimeGMT>` in UTC"},
    {"EstimatedStartDateTimeUTC",
     "the estimated start in UTC, `yyyy-mm-ddThh:mm:ss` (no case suffix, never "
     "URL-encoded)"},
    {"EstimatedEndDateTimeUTC", "the estimated end in UTC, likewise"},
    {"DurationSecs",
     "the scheduled length in whole seconds, halves rounded to the even neighbour (no case "
     "suffix, never encoded)"},
    {"EstimatedLength", "the estimated length in seconds"},
    {"EstimatedLengthString", "the estimated length as `m:ss.t` (`h:mm:ss.t` from an hour on)"},
    {"EstimatedLengthMS", "the estimated length in milliseconds"},
    {"ScheduledLength", "the scheduled length in seconds"},
    {"ScheduledLengthString", "the scheduled length as `m:ss.t`"},
    {"ScheduledLengthMS", "the scheduled length in milliseconds"},
    {"ItemReference", "the playout system's reference of the log entry"},
    {"OlvSchedulerReference", "the scheduler's reference of the item"},
    {"ExtSchedulerReference", "an external scheduler's reference of the item"},
    {"XML", "the whole item as XML: an `<Item>` element with one element per property and its cart"},
    // Cart
    {"Cart_Number", "the cart's number (empty when the item has no cart, as for every cart word)"},
    {"Cart_ItemTitle", "the cart's title"},
    {"Cart_ArtistName_1", "the cart's first artist (`_2`, `_3` for the others)"},
    {"Cart_ItemDescription_1", "the name of the cart's item type (`_2` the code word, `_3` the number)"},
    // Timing
    {"Cart_AudioLength", "the length of the cart's audio in seconds"},
    {"Cart_IntroStart", "where the intro starts, in seconds"},
    {"Cart_IntroMid", "the intro's middle marker, in seconds"},
    {"Cart_IntroEnd", "where the intro ends (the vocals begin), in seconds"},
    {"Cart_IntroLength", "the intro's length: its end less its start"},
    {"Cart_HookStart", "where the hook starts, in seconds"},
    {"Cart_HookEnd", "where the hook ends, in seconds"},
    {"Cart_HookLength", "the hook's length"},
    {"Cart_LoopStart", "where the loop starts, in seconds"},
    {"Cart_LoopEnd", "where the loop ends, in seconds"},
    {"Cart_LoopNumberLoops", "how many times the loop plays"},
    {"Cart_LoopPlayToEnd", "\"True\" when the cart plays on to its end after the loops, else \"False\""},
    {"Cart_Extro", "where the extro (the outro) starts, in seconds"},
    {"Cart_TotalLength", "the cart's total length in seconds; below 0 when the cart holds no audio"},
    // Timing (Alternate)
    {"Cart_IntroStartString", "the intro start as `m:ss.t`"},
    {"Cart_IntroStartMS", "the intro start in milliseconds"},
    {"Cart_IntroMidString", "the intro middle as `m:ss.t`"},
    {"Cart_IntroMidMS", "the intro middle in milliseconds"},
    {"Cart_IntroEndString", "the intro end as `m:ss.t`"},
    {"Cart_IntroEndMS", "the intro end in milliseconds"},
    {"Cart_IntroLengthString", "the intro length as `m:ss.t`"},
    {"Cart_IntroLengthMS", "the intro length in milliseconds"},
    {"Cart_HookStartString", "the hook start as `m:ss.t`"},
    {"Cart_HookStartMS", "the hook start in milliseconds"},
    {"Cart_HookEndString", "the hook end as `m:ss.t`"},
    {"Cart_HookEndMS", "the hook end in milliseconds"},
    {"Cart_HookLengthString", "the hook length as `m:ss.t`"},
    {"Cart_HookLengthMS", "the hook length in milliseconds"},
    {"Cart_ExtroString", "the extro as `m:ss.t`"},
    {"Cart_ExtroMS", "the extro in milliseconds"},
    {"Cart_TotalLengthString", "the total length as `m:ss.t`; empty when the cart holds no audio"},
    {"Cart_TotalLengthMS", "the total length in milliseconds"},
    // Content Type
    {"Cart_ContentTypeNumber", "the number of the cart's content type"},
    {"Cart_ContentTypeInfo", "the name of the cart's content type"},
    {"Cart_CategoryNumber", "the number of the cart's category"},
    {"Cart_CategoryInfo", "the name of the cart's category"},
    // Extended Information (carts)
    {"Cart_EndType", "how the cart ends, as a number like ActualEndType"},
    {"Cart_EndTypeDescription_1", "that end type's name"},
    {"Cart_TextColour", "the cart's text colour as a Windows colour number (blue × 65536 + green × 256 + red)"},
    {"Cart_BackColour", "the cart's background colour, likewise (16777215 is white)"},
    {"Cart_URL", "the cart's web address"},
    {"Cart_CustomField_1", "the cart's custom field 1"},
    {"Cart_CustomField_2", "the cart's custom field 2"},
    {"Cart_CustomField_3", "the cart's custom field 3"},
    {"Cart_LastModifiedDate", "the date the cart was last changed, `yyyy-mm-dd`"},
    {"Cart_LastModifiedTime", "the time of day it was last changed, `hh:mm:ss`"},
    {"Cart_OnlineStoreReference", "the cart's reference in an online store"},
    {"Cart_KillDate", "the date after which the cart is no longer to be played, `yyyy-mm-dd`"},
    {"Cart_PictureFileName",
     "the full path of the cart's first picture (`_2` the second, and so on); not sent "
     "along, unlike PICTUREFILENAME"},
    {"Cart_NumberPictures", "how many pictures the cart has"},
    {"Cart_AudioFileExists", "\"True\" when the cart's audio file is there, else \"False\""},
    {"Cart_AudioFileName", "the cart's audio file"},
    {"Cart_AudioFileType", "the type of the cart's audio file"},
    {"Cart_AudioFormat", "the description of the cart's audio format; empty when it has none"},
    {"Cart_xml", "the whole cart as XML: a `<Cart>` element with one element per property"},
    // Copyright
    {"Cart_ISRC", "the recording's ISRC"},
    {"Cart_ProductTitle", "the title of the product (album) the recording comes from"},
    {"Cart_MusicTitle", "the title of the music"},
    {"Cart_RecordLabel", "the record label"},
    {"Cart_RecordNumber", "the record's catalogue number"},
    {"Cart_Composer", "the composer"},
    {"Cart_Performer", "the performer"},
    {"Cart_Publisher", "the publisher"},
    {"Cart_CopyrightCode", "the copyright code"},
    {"Cart_CopyrightTotalDuration", "the duration reported for copyright, in seconds"},
    {"Cart_CopyrightMusicDuration", "the duration of the music in it, in seconds"},
    // Notes
    {"Cart_StudioNotes", "the cart's notes for the studio"},
    {"Cart_DABNotes", "the cart's notes meant for DAB text"},
    {"Cart_WebNotes", "the cart's notes meant for the web"},
    // Special
    {"CurrentDateTime", "the local date and time now, in the system's short date and long time form"},
    {"CurrentDateTimeXML", "the date and time now in the ISO 8601 form"},
    {"NowHour24", "the hour now on the 24-hour clock, `00` to `23`"},
    {"NowHour12", "the hour now on the 12-hour clock, `1` to `12`"},
    {"Now_DDDD,DD MMM YYYY HH:NN",
     "the local date and time now in the pattern after `NOW_` (see Date and time "
     "patterns below); write any pattern there"},
    {"NextHour24", "the hour one hour from now, `00` to `23`"},
    {"NextHour12", "the hour one hour from now, `1` to `12`"},
    {"Next_DDDD,DD MMM YYYY HH:NN", "the local date and time one hour from now in the pattern after `NEXT_`"},
    {"GMT_DDDD,DD MMM YYYY HH:NN", "the UTC date and time now in the pattern after `GMT_`"},
    {"GMTHour24", "the UTC hour now, `00` to `23`"},
    {"GMTHour12", "the UTC hour now, `1` to `12`"},
    {"LastUpdateNumber", "the number of the service's last update of its outputs"},
    {"PresenterLoginName",
     "the presenter's login name, as the playout system (or the main window's presenter "
     "command) set it"},
    {"PresenterFullName", "the presenter's full name"},
    {"ShowReference", "the show's reference"},
    {"ShowTitle", "the show's title"},
    {"LastSocialReference", "where the last manual social post went"},
    {"LastSocialPost", "the text of the last manual social post"},
    {"NoPictureFileName", "the file name the service gives PICTUREFILENAME for a cart without a picture"},
};

// Words of the Special group that the service reads besides the catalogue's.
constexpr FieldText kExtraSpecialTexts[] = {
    {"ServiceName", "the service's name"},
    {"PresenterReference", "the presenter's login name, as PRESENTERLOGINNAME"},
    {"NowHour", "as NOWHOUR24 (and `NEXTHOUR`, `GMTHOUR` as their 24-hour forms)"},
};

// The literals are read as UTF-8 and some texts go beyond ASCII, such as the multiplication sign
// in the text of Cart_TextColour, which a Latin-1 conversion would turn into two wrong characters.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Both strings are printed on the page and also returned by examples(), so a row is documentation
// and expected result at once.
struct ExampleRow {
  // Written as C++ literals, so a lower-case suffix needs a doubled backslash here to reach the
  // page as one.
  const char* templateText;
  // The exact text expected, blanks included. An empty string is a valid expectation: the page
  // prints it as "(nothing)", while examples() passes it on empty.
  const char* result;
};

// A table of examples rendered in one mode, optionally with an own template.
struct ExampleTable {
  const char* caption;  // shown above the table; may be ""
  // One of the rendermode values. It decides the expected result: the artists "A & B & Cleo" stay
  // so in Plain, become "A+%26+B+%26+Cleo" in Url and have each ampersand replaced by its entity
  // in Xml. The page does not print the mode itself, so a table in another mode than Plain needs a
  // caption that names it.
  int mode;
  // The template that KIV_SIMPLETEXT stands for in these rows, or "" when they do not use it. It
  // is not printed, so the caption has to repeat it for the reader.
  const char* ownTemplate;
  std::vector<ExampleRow> rows;
};

// Built without a time zone and therefore local time, so "14:07" and "15:07" come out the same on
// a machine in any zone. An example with a GMT_ word would not have that property, since its
// result would shift with the zone. The seconds are 30 and the day is a Monday, as the sample's
// description says.
const QDateTime kSampleMoment(QDate(2012, 3, 5), QTime(14, 7, 30));

// The sample the examples read, as the page describes it.
constexpr const char* kSampleText =
    R"(The examples on this page are rendered by the program's tests against this sample service
"Kestrune FM", at 14:07:30 on Monday 5 March 2012 (local time):

- on air (NOW): the song "the night bus home" by "A & B" and "Cleo", cart S1234, scheduled for
  200.5 seconds, estimated to start at 14:05:00 UTC; its cart's intro ends at 12.5 seconds and
  its picture is `/srv/pictures/Bus & Home.jpg`;
- next (NEXT, NEXT1): the advert "Spring Sale", without a cart; NEXT2: the jingle
  "Station Ident";
- before (PREV, PREV1): the song "Before Midnight" by "Dot Ray"; PREV2: "Early Hours";
- coming soon (COMING): "Harbour Lights" by "Kai";
- presenter "Sam Reed" (login "sreed"), show "Late Drive", no-picture file name
  `nopicture.jpg`.
)";

// One second-level heading of the page with its prose and example tables. The strings are pointers
// to literals, so copies of a section or of its tables stay valid after the list they came from is
// gone.
struct Section {
  // Printed as the heading, and also compared in appendSection() to find the section that gets the
  // table of item type words.
  const char* title;
  const char* body;  // Markdown, before the examples
  // May be empty, in which case the section ends after its body.
  std::vector<ExampleTable> examples;
};

// The sections printed before the field tables. The list is built anew on each call, and both the
// page and the example list take it from here, so a section added here reaches both.
std::vector<Section> introSections() {
  using namespace rendermode;
  // The bodies are raw strings: backslashes stand for themselves, and the first closing
  // parenthesis directly followed by a double quote ends the literal. A body can therefore not
  // contain that pair of characters. The example templates are ordinary literals, where a
  // backslash must be doubled.
  return {
      {"Writing a tag",
       R"(A tag is written `<KIV_` + selector + `_` + field + `>`, for example `<KIV_NOW_ITEMTITLE>`. The
selector says whose value it is:

| Selector | Reads |
|---|---|
| `NOW` | the item on air |
| `NEXT`, `NEXT1` to `NEXT50` | the items to come; `NEXT` is `NEXT1` |
| `PREV`, `PREV1` to `PREV50`, `PREVIOUS` | the items played before; `PREV` and `PREVIOUS` are `PREV1` |
| `COMING` | the "coming soon" item the playout system announced |
| `SPECIAL` | a value of the service rather than of an item (the Special fields below) |

- Write the number straight after `NEXT` or `PREV`: `PREVIOUS2` reads as `PREVIOUS`, the first
  item before.
- Write the selector, and the field, in upper case as the Format Creator inserts them: only the
  first three letters of the selector count (`NOW`, `NEX`, `PRE`, `COM`), and a few field words
  (CARTNUMBER, PICTUREFILENAME, DURATIONSECS and the two ESTIMATED...UTC words) act as this page
  says only in upper case.
- A field takes arguments after further `_`: `ARTISTNAME_2` is the second artist.
- A tag whose selector is none of these, or a `NEXT`/`PREV` number above 50, shows its own text
  without the angle brackets; a field the item does not have gives nothing.
- Everything outside tags is sent as written, HTML included. The character after a `<` that does
  not begin a tag is passed over, so a tag written directly after a `<` (`<<KIV_NOW_ITEMTITLE>`)
  stays as it is. A tag without its `>` takes the rest of the text.
- Values put in place of tags are never read again as tags.)",
       {{"",
         Plain,
         "",
         {{"<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAME_1>", "the night bus home by A & B"},
          {"Next: <KIV_NEXT_ITEMTITLE>, then <KIV_NEXT2_ITEMTITLE>", "Next: Spring Sale, then Station Ident"},
          {"<KIV_PREV_ITEMTITLE> / <KIV_PREV2_ITEMTITLE> / <KIV_PREVIOUS2_ITEMTITLE>",
           "Before Midnight / Early Hours / Before Midnight"},
          {"Coming soon: <KIV_COMING_ARTISTNAMES>", "Coming soon: Kai"},
          {"<KIV_SPECIAL_SHOWTITLE> with <KIV_SPECIAL_PRESENTERFULLNAME>", "Late Drive with Sam Reed"},
          {"<KIV_NOW_ARTISTNAMES_, >", "A & B, Cleo"},
          {"<KIV_NEXT51_ITEMTITLE>", "KIV_NEXT51_ITEMTITLE"},
          {"<KIV_NOW_NOSUCHFIELD>", ""},
          {"<b><KIV_NOW_ITEMTITLE></b>", "<b>the night bus home</b>"}}}}},
      {"Case suffixes",
       R"(One character just before the `>` changes the case of the value:

| Suffix | Gives |
|---|---|
| `/` | upper case |
| `\` | lower case |
| `^` | proper case: the first letter of every blank-separated word in upper case, all others in lower case |

The suffix does not apply to CARTNUMBER, PICTUREFILENAME, DURATIONSECS, the two ESTIMATED...UTC
words and `<KIV_SIMPLETEXT>`.)",
       {{"",
         Plain,
         "",
         {{"<KIV_NOW_ITEMTITLE/>", "THE NIGHT BUS HOME"},
          {"<KIV_NOW_ITEMTITLE^>", "The Night Bus Home"},
          {"<KIV_SPECIAL_SHOWTITLE\\>", "late drive"},
          {"<KIV_NOW_CARTNUMBER\\>", "S1234"}}}}},
      {"How values are escaped",
       R"(The output, not the template, decides how values are put into the text; the template's own
text is never changed:

| Mode | Where | What happens to a value |
|---|---|---|
| plain | DAB text, IP/serial devices, streaming servers, social posts, File/FTP pages | put in as it is |
| URL | HTTP requests (the HTTP output and custom outputs that send HTTP) | URL-encoded, a blank as `+` |
| XML | a File/FTP page that holds `<?xml version=` within its first 1023 characters | `&`, `"`, `'`, `<` and `>` become `&amp;`, `&quot;`, `&apos;`, `&lt;` and `&gt;` |

CARTNUMBER, PICTUREFILENAME and the two ESTIMATED...UTC words are never URL-encoded but are
escaped in an XML page; DURATIONSECS is a plain number in every mode. `<KIV_SIMPLETEXT>` gives
its text with its own tags escaped in the same mode.)",
       {{"In an HTTP request (URL mode):",
         Url,
         "",
         {{"title=<KIV_NOW_ITEMTITLE>&artist=<KIV_NOW_ARTISTNAMES>",
           "title=the+night+bus+home&artist=A+%26+B+%26+Cleo"},
          {"picture=<KIV_NOW_PICTUREFILENAME>", "picture=Bus & Home.jpg"}}},
        {"In an XML page (XML mode):",
         Xml,
         "",
         {{"<artist><KIV_NOW_ARTISTNAMES></artist>", "<artist>A &amp; B &amp; Cleo</artist>"},
          {"<picture><KIV_NOW_PICTUREFILENAME></picture>", "<picture>Bus &amp; Home.jpg</picture>"}}}}},
      {"Optional sections",
       R"(A section shows its text only when its condition holds:
`[(` + tag + operator + compare text + `)` + text + `]`.

- Operators: `=` holds when the tag's value equals the compare text, `!=` when it differs; with no
  operator the section shows when the value differs from the compare text, so
  `[(<KIV_COMING_ARTISTNAMES>)...]` shows when there is a coming-soon artist.
- The compare text runs up to the first `)`, the section's text from there to the next `]`. The
  comparison ignores case but not blanks: `=Song ` never matches "Song".
- The text may hold tags and further `(` and `)`, but no `]`: sections do not nest. A section
  without its `]` runs to the end of the template.
- From the first `[(<KIV` of a template on, every other `[` opens a section too: one whose content
  does not begin with `(<KIV` loses its brackets (`[live]` gives "live"), except `[[`, which stays
  as written. Before the first `[(<KIV`, brackets are plain text.
- An ITEMTYPE condition compares the item type, by number or by one of the words below (in any
  case); any other word stands for the empty item (type 0). With a case suffix on its tag
  (`<KIV_NOW_ITEMTYPE/>`) the type number is compared as plain text instead.)",
       {{"",
         Plain,
         "",
         {{"[(<KIV_NOW_ITEMTYPE>=Song)<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>][(<KIV_NOW_ITEMTYPE>!=Song)"
           "<KIV_NOW_ITEMTITLE>]",
           "the night bus home by A & B & Cleo"},
          {"[(<KIV_NEXT_ITEMTYPE>=AD)Adverts next][(<KIV_NEXT_ITEMTYPE>!=AD)Next: <KIV_NEXT_ITEMTITLE>]",
           "Adverts next"},
          {"[(<KIV_COMING_ARTISTNAMES>)(Coming soon: <KIV_COMING_ARTISTNAMES>)]", "(Coming soon: Kai)"},
          {"[(<KIV_SPECIAL_SHOWTITLE>=late drive)Late show]", "Late show"},
          {"[live] <KIV_NOW_ITEMTITLE>", "[live] the night bus home"},
          {"[(<KIV_NOW_ITEMTYPE>=7)On air] [live] [[now]", "On air live [[now]"}}}}},
  };
}

// The sections printed after the field tables, built on each call like the introduction.
std::vector<Section> closingSections() {
  using namespace rendermode;
  // The results of the date patterns follow from the sample moment: an hour after 14:07 gives
  // "15:07", and hour 14 on the 12-hour clock gives "2". "Monday", "Mar" and "March" are English
  // names, while the page says that names come in the system's language, so these rows presume an
  // English system.
  return {
      {"The simple-text tag",
       R"(`<KIV_SIMPLETEXT>` stands for a second template of the same output, rendered in its place
(one level deep: in that template it gives nothing). In a File/FTP output's page it is the file's
simple text; in a DAB or IP/serial output's alternate strings it is the output's own template.
Elsewhere it gives nothing.)",
       {{"With the simple text `<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>`:",
         Plain,
         "<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>",
         {{"Now: <KIV_SIMPLETEXT>", "Now: the night bus home - A & B & Cleo"}}}}},
      {"Template files in social texts",
       R"(The texts the Facebook and Twitter outputs and the manual social posts send may name template
files: after the tags are rendered, each `<name>` is replaced by the rendered content of the file
`name` in the template folder (`<machine root>/Playout/Templates`). A name that is not a plain file
name there, or whose file is missing or empty, is removed; text put in from a file is not read
again. A text that begins with `####` loses those four characters.)",
       {}},
      {"Date and time patterns",
       R"(The Special words `NOW_`, `NEXT_` and `GMT_` + pattern give the local time now, the local time an
hour from now and the UTC time now in a pattern of your own. Letters count in either case:

| Letters | Give |
|---|---|
| `d`, `dd` | the day, 1 to 31 or 01 to 31 |
| `ddd`, `dddd` | the day's short or full name |
| `m`, `mm` | the month, 1 to 12 or 01 to 12; minutes directly after an hour or before seconds |
| `mmm`, `mmmm` | the month's short or full name |
| `yy`, `yyyy` | the year in two or four digits |
| `h`, `hh` | the hour (12-hour clock when the pattern holds `AM/PM`, `am/pm`, `A/P`, `a/p` or `AMPM`) |
| `n`, `nn` | the minutes |
| `s`, `ss` | the seconds |
| `w`, `ww`, `q`, `y` | the weekday (1 is Sunday), the week of the year, the quarter, the day of the year |
| `:`, `/` | the system's time and date separators |
| `"text"`, `\x` | text, or one character, as written |

A pattern may also be one of the names "General Date", "Long Date", "Medium Date", "Short Date",
"Long Time", "Medium Time" and "Short Time". Day and month names are in the system's language.
A pattern cannot end in `/`, `\` or `^` (the case suffixes).)",
       {{"",
         Plain,
         "",
         {{"<KIV_SPECIAL_NOW_DDDD,DD MMM YYYY HH:NN>", "Monday,05 Mar 2012 14:07"},
          {"<KIV_SPECIAL_NOW_d mmmm yyyy>", "5 March 2012"},
          {"<KIV_SPECIAL_NEXT_hh:nn>", "15:07"},
          {"<KIV_SPECIAL_NOWHOUR12>", "2"}}}}},
  };
}

// Examples of field words beside the field tables.
ExampleTable fieldExamples() {
  // The results can be worked out from the sample. 200.5 seconds lies halfway between 200 and 201
  // and rounds to the even 200, while the same length as text is 3 × 60 + 20.5, hence "3:20.5".
  // The intro's end of 12.5 seconds reads "0:12.5" and 12500 milliseconds. The next item has no
  // cart, which gives the service's no-picture name and an empty cart number between the brackets.
  return {"",
          rendermode::Plain,
          "",
          {{"<KIV_NOW_ITEMTYPEDESCRIPTION_1> (<KIV_NOW_ITEMTYPEDESCRIPTION_2>, <KIV_NOW_ITEMTYPE>)", "Song (SONG, 7)"},
           {"<KIV_NOW_DURATIONSECS> s, <KIV_NOW_SCHEDULEDLENGTHSTRING>", "200 s, 3:20.5"},
           {"<KIV_NOW_ESTIMATEDSTARTDATETIMEUTC>", "2012-03-05T14:05:00"},
           {"<KIV_NOW_CART_INTROEND> <KIV_NOW_CART_INTROENDSTRING> <KIV_NOW_CART_INTROENDMS>", "12.5 0:12.5 12500"},
           {"<KIV_NOW_PICTUREFILENAME>", "Bus & Home.jpg"},
           {"<KIV_NOW_CART_PICTUREFILENAME>", "/srv/pictures/Bus & Home.jpg"},
           {"<KIV_NEXT_PICTUREFILENAME>", "nopicture.jpg"},
           {"[<KIV_NEXT_CART_NUMBER>]", "[]"},
           {"<KIV_SPECIAL_SERVICENAME>", "Kestrune FM"}}};
}

// A table cell: `|` would end it.
QString cell(QString s) { return s.replace(QLatin1Char('|'), QLatin1String("\\|")); }

// Puts a template or result into a table cell as a code span, so that angle brackets and asterisks
// show as typed. A bar is escaped inside the backticks too, because a table row is split into
// cells before its code spans are read. The string must not contain a backtick, which would end
// the span early.
QString code(const QString& s) {
  // Two backticks with nothing between them do not form a code span and would show up literally,
  // so an empty result gets a visible word instead.
  if (s.isEmpty()) return QStringLiteral("*(nothing)*");
  return QLatin1Char('`') + cell(s) + QLatin1Char('`');
}

// Writes one example table and leaves a blank line after it. The text before must end with a blank
// line as well, since otherwise the header row would be read as part of the preceding paragraph;
// the callers see to that.
void appendExamples(QString& out, const ExampleTable& t) {
  // An empty caption has the terminating zero as its first character and is skipped together with
  // its blank line.
  if (*t.caption) out += text(t.caption) + QStringLiteral("\n\n");
  out += QStringLiteral("| Template | Gives |\n|---|---|\n");
  for (const ExampleRow& r : t.rows)
    out += QStringLiteral("| ") + code(text(r.templateText)) + QStringLiteral(" | ") + code(text(r.result)) +
           QStringLiteral(" |\n");
  // The blank line closes the table. Without it the next line of text would be taken as one more
  // row.
  out += QLatin1Char('\n');
}

// Declared ahead because appendSection() calls it before its definition below.
void appendItemTypeWords(QString& out);

// Appends heading, body, the word table where it belongs, and the examples, each followed by a
// blank line so that sections can be appended one after another without further separators.
void appendSection(QString& out, const Section& s) {
  out += QStringLiteral("## ") + text(s.title) + QStringLiteral("\n\n") + text(s.body) + QStringLiteral("\n\n");
  // The section is recognised by its title alone. Changing the title in introSections() without
  // changing it here would drop the word table without any error. The table comes between body and
  // examples because the last point of the body refers to "the words below".
  if (QLatin1String(s.title) == QLatin1String("Optional sections")) appendItemTypeWords(out);
  for (const ExampleTable& t : s.examples) appendExamples(out, t);
}

// Indexes the descriptions by catalogue word. Each call returns a new hash, which is why
// descriptionMismatches() may strike entries from its copy.
QHash<QString, QString> fieldTexts() {
  QHash<QString, QString> h;
  for (const FieldText& f : kFieldTexts) h.insert(text(f.word), text(f.text));
  return h;
}

// Lists the words an ITEMTYPE condition accepts, taken from itemTypeWords() and not written out
// here, so the table on the page follows that list when it changes.
void appendItemTypeWords(QString& out) {
  out += QStringLiteral("| Item type | Words |\n|---|---|\n");
  for (const ItemTypeWords& g : itemTypeWords()) {
    QString type = QString::number(g.type);
    // A group may cover two type numbers. Equal numbers mean a single type: 7 and 7 print as "7",
    // whereas two different numbers, say 3 and 5, would print as "3 or 5".
    if (g.alsoType != g.type) type += QStringLiteral(" or ") + QString::number(g.alsoType);
    QStringList words;
    for (const QString& w : g.words) words << code(w);
    out +=
        QStringLiteral("| ") + type + QStringLiteral(" | ") + words.join(QStringLiteral(", ")) + QStringLiteral(" |\n");
  }
  out += QLatin1Char('\n');
}

// Writes a table for each catalogue group in the catalogue's own order, then the field examples.
// The examples belong to no Section, so allExampleTables() has to add them separately.
void appendFields(QString& out) {
  out += QStringLiteral(
      "## The fields\n\n"
      "These are the fields the Format Creator offers, group by group. Item and cart fields are shown\n"
      "with `NOW`; any item selector reads them from its item, and cart fields from that item's cart\n"
      "(nothing when the item has no cart). Special fields always take `SPECIAL`.\n\n");
  // Fetched once before the loops, since each call of fieldTexts() builds the whole hash again.
  const QHash<QString, QString> texts = fieldTexts();
  for (const FieldGroup& g : fieldCatalogue()) {
    // A group with a parent gets a heading one level deeper. Markdown places it under whichever
    // higher heading came last, so the catalogue has to list a parent directly before its
    // subgroups for the page to nest them properly.
    out += (g.parentKey.isEmpty() ? QStringLiteral("### ") : QStringLiteral("#### ")) + g.caption +
           QStringLiteral("\n\n| Tag | Gives |\n|---|---|\n");
    // A word without a description still gets its row, with an empty second cell, because value()
    // returns an empty string for an unknown key. The page is written in spite of the gap;
    // descriptionMismatches() is what reports it.
    for (const QString& word : g.fields)
      out += QStringLiteral("| ") + code(tagForField(word, g.key, ItemChoice::Current)) + QStringLiteral(" | ") +
             cell(texts.value(word)) + QStringLiteral(" |\n");
    // Ends the group's table, so that the next heading or the sentence about further Special words
    // starts outside it.
    out += QLatin1Char('\n');
    // The extra words are not in the catalogue, so the loop above cannot print them. They get a
    // table of their own directly after the group, with tags built from the same key and therefore
    // the same selector.
    if (g.key == QLatin1String("SPECIAL")) {
      out += QStringLiteral("The service also knows these Special words:\n\n| Tag | Gives |\n|---|---|\n");
      for (const FieldText& f : kExtraSpecialTexts)
        out += QStringLiteral("| ") + code(tagForField(text(f.word), g.key, ItemChoice::Current)) +
               QStringLiteral(" | ") + cell(text(f.text)) + QStringLiteral(" |\n");
      out += QLatin1Char('\n');
    }
  }
  // No heading is written here, so the examples follow the last group's table and, in the page's
  // outline, belong to that group.
  out += QStringLiteral("Examples:\n\n");
  appendExamples(out, fieldExamples());
}

// Collects the tables in the order in which they appear on the page. A new source of examples has
// to be added here as well as in markdown(), or its rows would be printed without being returned
// by examples().
std::vector<ExampleTable> allExampleTables() {
  std::vector<ExampleTable> all;
  for (const Section& s : introSections()) all.insert(all.end(), s.examples.begin(), s.examples.end());
  all.push_back(fieldExamples());
  for (const Section& s : closingSections()) all.insert(all.end(), s.examples.begin(), s.examples.end());
  return all;
}

// Makes an item with only its type, title and first artist set; the other members keep what
// create() gives them. The type is one of the numbers listed under ItemType, such as 7 for a song,
// and an empty artist string means that the item names none.
PlayoutItemPtr sampleItem(qint32 type, const char* title, const char* artist) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = text(title);
  item->artistName[0] = text(artist);
  return item;
}

}  // namespace

// Returns the complete page as text and writes no file. The result depends only on the tables
// here, the catalogue and the item type words, not on the current time, so running it again
// without a change to these gives the same page.
QString markdown() {
  // The HTML comment under the title is not visible on the rendered page but tells anyone who
  // opens the Markdown file that edits belong in the program's texts, as the next run overwrites
  // the file.
  QString out = QStringLiteral(
      "# Template tags\n\n"
      "<!-- Written from the program's field catalogue by tools/tagreference: change the texts there and\n"
      "     write this file again with build/tools/tagreference/template_tag_reference docs/template-tags.md -->\n\n"
      "Every output that sends text (DAB text, files and FTP, HTTP requests, streaming-server metadata,\n"
      "IP/serial devices, social posts) makes it from a *template*: the text you write in the output's\n"
      "properties, by hand or with the Format Creator, which inserts the tags listed below. A template\n"
      "is any text; only tags (`<KIV_...>`) and optional sections (`[(...)...]`) are special, and\n"
      "everything else is sent as written.\n\n"
      "To start from a whole template, [docs/examples](examples/README.md) holds one per common output,\n"
      "both rendered by the tests against the sample below: `now-playing.xhtml`, a local now-playing\n"
      "page for the File output, and `dab-label.txt`, a DAB label for the DAB output (installed in\n"
      "`/usr/share/doc/olvanekiv4/examples/`).\n\n");
  // The sample's text already ends with a line break, so one more makes the blank line that the
  // first heading needs.
  out += text(kSampleText) + QLatin1Char('\n');
  for (const Section& s : introSections()) appendSection(out, s);
  appendFields(out);
  for (const Section& s : closingSections()) appendSection(out, s);
  while (out.endsWith(QStringLiteral("\n\n"))) out.chop(1);
  // Each part ends with a blank line, so the end of the page would have one too; the loop before
  // this takes off line breaks until exactly one is left.
  return out;
}

// Flattens the tables into one entry per row. Each entry carries its table's mode and own
// template, so it can be rendered without knowing which table it came from. Rows keep the order of
// the page.
std::vector<Example> examples() {
  std::vector<Example> all;
  for (const ExampleTable& t : allExampleTables())
    for (const ExampleRow& r : t.rows)
      all.push_back({text(r.templateText), text(r.result), t.mode, text(t.ownTemplate)});
  return all;
}

// In local time. fillSampleService() does not set a clock, so whoever renders the examples has to
// supply this moment separately, or the rows with NOW_ and NEXT_ patterns will not match.
QDateTime sampleMoment() { return kSampleMoment; }

// Sets just the values that the examples and the sample's description name. Anything else the
// service already holds stays as it was, so a newly made service is the proper starting point.
void fillSampleService(cKIVService& service) {
  service.ServiceName = QStringLiteral("Kestrune FM");
  service.NoPictureFileName = QStringLiteral("nopicture.jpg");
  service.PresenterFullName = QStringLiteral("Sam Reed");
  service.PresenterLoginName = QStringLiteral("sreed");
  service.ShowTitle = QStringLiteral("Late Drive");

  // The title is all lower case so that the upper-case and proper-case suffixes both visibly
  // change it, and the ampersand in the artist's name makes the three render modes give different
  // results.
  auto now = sampleItem(7, "the night bus home", "A & B");
  now->artistName[1] = QStringLiteral("Cleo");
  now->cartNumber = QStringLiteral("S1234");
  // 200.5 has an exact binary form, so it really lies on the half that DURATIONSECS rounds to the
  // even 200. A value such as 200.3 would be stored inexactly and would not show that rule.
  now->scheduledLength = 200.5f;
  // Given in UTC, so the expected "2012-03-05T14:05:00" does not depend on the time zone of the
  // machine.
  now->estimatedStartDateTime = QDateTime(QDate(2012, 3, 5), QTime(14, 5, 0), QTimeZone::utc());
  auto cart = PlayoutCart::create();
  cart->number = QStringLiteral("S1234");
  cart->introEnd = 12.5f;
  // The folder and the ampersand both matter: PICTUREFILENAME drops the folder, the cart's own
  // word keeps it, and the XML example escapes the ampersand.
  cart->pictureFileNames = {QStringLiteral("/srv/pictures/Bus & Home.jpg")};
  now->cart = cart;
  // The item and its cart are complete before they are handed over, so it makes no difference
  // whether the service reads them at once or later.
  service.SetCurrentItem(now);
  // Positions count from 1, so 1 is what NEXT and NEXT1 read. This item is an advert, type 4, for
  // the condition that compares with "AD", and it has no cart, which the no-picture and empty cart
  // number examples rely on.
  service.setNextItem(1, sampleItem(4, "Spring Sale", ""));
  service.setNextItem(2, sampleItem(3, "Station Ident", ""));
  service.setPreviousItem(1, sampleItem(7, "Before Midnight", "Dot Ray"));
  service.setPreviousItem(2, sampleItem(7, "Early Hours", ""));
  // The artist must not be empty: the optional section that tests the coming-soon artists without
  // an operator shows its text only when there is one.
  service.setComingSoonItem(sampleItem(7, "Harbour Lights", "Kai"));
}

// An empty list means that descriptions and catalogue agree. Words are struck off as the catalogue
// names them: one that finds no entry lacks a description, and what is left at the end describes a
// word the catalogue does not have. As an entry can be struck off only once, a word that occurs
// twice in the catalogue is reported as lacking one the second time.
QStringList descriptionMismatches() {
  QStringList problems;
  QHash<QString, QString> texts = fieldTexts();
  for (const FieldGroup& g : fieldCatalogue())
    for (const QString& word : g.fields)
      if (texts.remove(word) == 0) problems << QStringLiteral("no description of ") + word;
  for (auto it = texts.cbegin(); it != texts.cend(); ++it)
    problems << QStringLiteral("a description of ") + it.key() + QStringLiteral(", which the catalogue does not hold");
  // A QHash yields its entries in no fixed order, so the leftovers are sorted to give the same
  // list on each run.
  problems.sort();
  return problems;
}

// Returned separately because descriptionMismatches() looks only at the catalogue's descriptions,
// so these words take no part in that comparison.
QStringList extraSpecialWords() {
  QStringList words;
  for (const FieldText& f : kExtraSpecialTexts) words << text(f.word);
  return words;
}

}  // namespace kestrune::tagreference
