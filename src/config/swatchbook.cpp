/*
 * Holds colour palettes as constant arrays of hex strings and looks them up by name. The table in
 * palettes() pairs each array with its name, and palette() scans that table and turns the match
 * into a string list. The arrays are constant-initialised, so they are ready before any other
 * start-up code runs. A colour is known only by its position, so inserting or reordering entries
 * changes what an index gives. A new palette needs both an array and a table row, or the lookup by
 * name will not find it.
 */
#include "config/swatchbook.h"

namespace tvn::config::swatchbook {

// The element count must match the list: a larger number still compiles and leaves null pointers
// at the end. The last four colours recur at the end of economist as separate literals, so a
// change here does not reach that palette.
const std::array<const char *, 10> npg = {
    "#E64B35", "#4DBBD5", "#00A087", "#3C5488", "#F39B7F", "#8491B4", "#91D1C2", "#DC0000", "#7E6148", "#B09C85",
};
// The last two entries have almost no hue: index 8 is the grey #808180 and index 9 the near-black
// #1B1919, which also ends lancet.
const std::array<const char *, 10> aaas = {
    "#3B4992", "#EE0000", "#008B45", "#631879", "#008280", "#BB0021", "#5F559B", "#A20056", "#808180", "#1B1919",
};
// Index 6, #FFDC91, is the palest entry and the weakest on a white background.
const std::array<const char *, 8> nejm = {
    "#BC3C29", "#0072B5", "#E18727", "#20854E", "#7876B1", "#6F99AD", "#FFDC91", "#EE4C97",
};
// Index 1 (#ED0000) and index 6 (#AD002A) are both reds, and the last two entries are a light grey
// and a near-black.
const std::array<const char *, 9> lancet = {
    "#00468B", "#ED0000", "#42B540", "#0099B4", "#925E9F", "#FDAF91", "#AD002A", "#ADB6B6", "#1B1919",
};
// Ends in the brownish grey #80796B, whose channels lie only 15 hex apart (80 minus 6B).
const std::array<const char *, 7> jama = {
    "#374E55", "#DF8F44", "#00A1D5", "#B24745", "#79AF97", "#6A6599", "#80796B",
};
// The second half repeats the first in darker shades: index i + 5 belongs to index i, as #003C67
// at 5 does to #0073C2 at 0. Keep the halves in step when changing an entry.
const std::array<const char *, 10> jco = {
    "#0073C2", "#EFC000", "#868686", "#CD534C", "#7AA6DC", "#003C67", "#8F7700", "#3B3B3B", "#A73030", "#4A6990",
};
// The rows hold nine, nine and eight colours, so index 9 is #A664A6 at the start of the second row
// and index 18 is #327C4D at the start of the third.
const std::array<const char *, 26> ucscgb = {
    "#5B7D46", "#944E7D", "#59A9AC", "#816D33", "#623C8F", "#388344", "#A0656C", "#6587B7", "#7E924B",
    "#A664A6", "#4FBE9D", "#77563F", "#4B447D", "#64C051", "#833459", "#3B6978", "#837F38", "#A16DBB",
    "#327C4D", "#894843", "#586BAF", "#95BB6F", "#805377", "#488B85", "#BFA781", "#7755BC",
};
// These are the even positions of d3_20: index 3 here, #D62728, is index 6 there.
// glasbey_category10 opens with the same ten in lower case, so a changed shade has to be changed
// in three places.
const std::array<const char *, 10> d3_10 = {
    "#1F77B4", "#FF7F0E", "#2CA02C", "#D62728", "#9467BD", "#8C564B", "#E377C2", "#7F7F7F", "#BCBD22", "#17BECF",
};
// Entries go in pairs, a strong colour and then its light tint: index 0 is #1F77B4 and index 1 is
// #AEC7E8. Inserting a single colour would put the later pairs out of step.
const std::array<const char *, 20> d3_20 = {
    "#1F77B4", "#AEC7E8", "#FF7F0E", "#FFBB78", "#2CA02C", "#98DF8A", "#D62728", "#FF9896", "#9467BD", "#C5B0D5",
    "#8C564B", "#C49C94", "#E377C2", "#F7B6D2", "#7F7F7F", "#C7C7C7", "#BCBD22", "#DBDB8D", "#17BECF", "#9EDAE5",
};
// Five groups of four shades, each running from dark to light. Index / 4 gives the group and index
// % 4 the shade: index 6 is group 1, shade 2, #B5CF6B. Neighbouring indexes therefore look alike.
const std::array<const char *, 20> d3_20b = {
    "#393B79", "#5254A3", "#6B6ECF", "#9C9EDE", "#637939", "#8CA252", "#B5CF6B", "#CEDB9C", "#8C6D31", "#BD9E39",
    "#E7BA52", "#E7CB94", "#843C39", "#AD494A", "#D6616B", "#E7969C", "#7B4173", "#A55194", "#CE6DBD", "#DE9ED6",
};
// Grouped in fours from dark to light like d3_20b. The last group, indexes 16 to 19, is neutral
// grey from #636363 to #D9D9D9.
const std::array<const char *, 20> d3_20c = {
    "#3182BD", "#6BAED6", "#9ECAE1", "#C6DBEF", "#E6550D", "#FD8D3C", "#FDAE6B", "#FDD0A2", "#31A354", "#74C476",
    "#A1D99B", "#C7E9C0", "#756BB1", "#9E9AC8", "#BCBDDC", "#DADAEB", "#636363", "#969696", "#BDBDBD", "#D9D9D9",
};
// The last entry, #B8B8B8, is a neutral grey, so only the first six differ by hue.
const std::array<const char *, 7> locuszoom = {
    "#D43F3A", "#EEA236", "#5CB85C", "#46B8DA", "#357EBD", "#9632B8", "#B8B8B8",
};
// #CC9900 stands at indexes 5 and 30 and #99CC00 at 12 and 40, so the 51 entries give 49 distinct
// colours. Looking up an index by its colour has no unique answer here.
const std::array<const char *, 51> igv = {
    "#12D3EF", "#F0D136", "#7F1DD2", "#33E65F", "#C51A22", "#CC9900", "#ABF136", "#D530C8", "#18D2AB",
    "#C8792B", "#5A37E2", "#51FF41", "#99CC00", "#48BDF7", "#F6FF14", "#961AC0", "#34E986", "#E76C54",
    "#5168FF", "#8AE04D", "#CD249C", "#39C4C4", "#EEB631", "#7718FF", "#2DC03F", "#FF2449", "#56A0F5",
    "#B8ED16", "#DF11E9", "#2ED69D", "#CC9900", "#3F30F1", "#57E730", "#E5529C", "#2ED5FF", "#FFEB1F",
    "#9A1FE5", "#38C265", "#FF3831", "#4E7BFF", "#99CC00", "#FC2DDB", "#1AC2AC", "#E79424", "#653BD1",
    "#16F514", "#D61A52", "#47B4FF", "#C5D83A", "#D01CF7", "#36E091",
};
// An index taken modulo 2 alternates blue and amber: 0, 2 and 4 give #5773CC, 1 and 3 give
// #FFB900. Neither colour occurs in igv.
const std::array<const char *, 2> igv_alternating = {
    "#5773CC",
    "#FFB900",
};
// Has as many entries as cosmic_hallmarks_light, so an index that fits one fits the other.
const std::array<const char *, 10> cosmic_hallmarks_dark = {
    "#33DFFF", "#C9B11B", "#A758E3", "#24C852", "#C14041", "#2C62E0", "#A9FE2B", "#FF2DE7", "#22E0BE", "#E5881F",
};
// Not a lighter copy of cosmic_hallmarks_dark entry by entry: index 0 is the orange-red #EC6C4F
// here and the cyan #33DFFF there. Switching between the two changes hues, not just brightness.
const std::array<const char *, 10> cosmic_hallmarks_light = {
    "#EC6C4F", "#2335CD", "#59BD17", "#D83CA8", "#17CFD2", "#B89433", "#712DCA", "#11C22B", "#D03E54", "#2779E1",
};
// Light and dark entries are mixed: index 0 is the light cyan #5BC7CE, index 3 the dark green
// #40884D.
const std::array<const char *, 6> cosmic_signature_substitutions = {
    "#5BC7CE", "#C4AD5F", "#9567C7", "#40884D", "#9E666C", "#436DAE",
};
// Index 1 is the neutral grey #767676, between the dark red #800000 and the orange #FFA319; the
// last entry, #350E20, is close to black.
const std::array<const char *, 9> uchicago = {
    "#800000", "#767676", "#FFA319", "#8A9045", "#155F83", "#C16622", "#8F3931", "#58593F", "#350E20",
};
// Has the length of uchicago, so indexes carry over, but the hues do not: index 1 is the blue
// #3BA0DD here and a grey there.
const std::array<const char *, 9> uchicago_light = {
    "#E9165B", "#3BA0DD", "#C7D811", "#AB3CC8", "#12D776", "#E6633F", "#3D48CE", "#66FF0C", "#FC14AE",
};
// These are not darkened copies of uchicago: index 2 is the bright green #9DF64C here and the
// orange #FFA319 there.
const std::array<const char *, 9> uchicago_dark = {
    "#E74F3D", "#5C75E6", "#9DF64C", "#BE3AA0", "#47BEB7", "#D5AA5C", "#7A50C7", "#3EB846", "#EA4269",
};
// Two hues come twice: blue at index 1 (#5C88DA) and 5 (#00B5E2), green at index 2 (#84BD00) and 6
// (#00AF66).
const std::array<const char *, 7> startrek = {
    "#CC0C00", "#5C88DA", "#84BD00", "#FFCD00", "#7C878E", "#00B5E2", "#00AF66",
};
// Index 2 (#F7C530) and index 5 (#F79D1E) share the red value F7 and differ mainly in green, C5
// against 9D, so they look related.
const std::array<const char *, 7> tron = {
    "#FF410D", "#6EE2FF", "#F7C530", "#95CC5E", "#D0DFE6", "#F79D1E", "#748AA6",
};
// Index 0 (#FF6F00) and index 5 (#FF6348) are close: the red is equal, the green differs by 0C
// hex, and mostly the blue, 00 against 48, tells them apart.
const std::array<const char *, 12> futurama = {
    "#FF6F00", "#C71000", "#008EA0", "#8A4198", "#5A9599", "#FF6348",
    "#84D7E1", "#FF95A8", "#3D3B25", "#ADE2D0", "#1A5354", "#3F4041",
};
// Index 0 (#FAFD7C) and index 8 (#FAE48B) are both light yellows, so a ninth colour resembles the
// first.
const std::array<const char *, 12> rickandmorty = {
    "#FAFD7C", "#82491E", "#24325F", "#B7E4F9", "#FB6467", "#526E2D",
    "#E762D7", "#E89242", "#FAE48B", "#A6EEE6", "#917C5D", "#69C8EC",
};
// Indexes 10 and 11, #370335 and #075149, are very dark and hard to see on a black background; the
// entries around them, #71D0F5 and #C80813, are brighter.
const std::array<const char *, 16> simpsons = {
    "#FED439", "#709AE1", "#8A9197", "#D2AF81", "#FD7446", "#D5E4A2", "#197EC0", "#F05C3B",
    "#46732E", "#71D0F5", "#370335", "#075149", "#C80813", "#91331F", "#1A9993", "#FD8CC1",
};
// Index 6 has eight hex digits, #91D1C2FF, where the others have six, so code that takes these
// strings apart must not count on seven characters. Upper and lower case are mixed as well.
const std::array<const char *, 10> economist = {
    "#6794a7", "#014d64", "#7ad2f6", "#01a2d9", "#7bc0c1", "#00887d", "#91D1C2FF", "#DC0000", "#7E6148", "#B09C85",
};
// Written in lower case, so an exact text comparison with an upper-case spelling fails even for
// the same shade. It shares no colour with economist.
const std::array<const char *, 8> economist_alternative = {
    "#95993a", "#6a3f78", "#52a779", "#9f4b3a", "#232f84", "#679546", "#884273", "#34b9b9",
};
// Only index 0 has a hue. Index 1, #fafafa, is nearly white and hardly shows on a white
// background.
const std::array<const char *, 3> economist_primary = {
    "#e3120b",
    "#fafafa",
    "#4a4a4a",
};
// Amber, violet, green, red and blue follow one another, so even the first two or three entries
// differ clearly in hue.
const std::array<const char *, 5> starrynight = {
    "#FFC665", "#784DCD", "#6AF971", "#EB4B72", "#58AAF0",
};
// Yellow-green and magenta come first; their green channels, E1 and 72, keep them well apart.
const std::array<const char *, 5> monalisa = {
    "#C4E175", "#CF72D1", "#47D8AB", "#E2A278", "#8075D9",
};
// The first two entries, a green and a pink, are far apart in the green channel, CD against 4B.
const std::array<const char *, 5> scream = {
    "#5DCD35", "#DF4B9C", "#179EB8", "#B59F16", "#AC54EE",
};
// Index 2 (#89B73F) and index 4 (#43B39C) are both greenish; the pink #F666E9 stands between them.
const std::array<const char *, 5> lastsupper = {
    "#EA2E34", "#2D58B1", "#89B73F", "#F666E9", "#43B39C",
};
// Index 2, #473EA7, is the darkest entry and stands out least on a dark background.
const std::array<const char *, 5> afternoon = {
    "#46BE96", "#B76B3D", "#473EA7", "#52B637", "#C84988",
};
// Indexes 0, 1 and 4 are muted: the channels of #87555E lie 32 hex apart, while those of the
// violet #7F4DCC at index 2 lie 7F apart.
const std::array<const char *, 5> optometrist = {
    "#478584", "#8F7B50", "#7F4DCC", "#49B754", "#87555E",
};
// kanagawa_alternative has the same length, so an index fits both, but index 0 is the sky blue
// #4FAFE4 here and the muted violet #8469A0 there.
const std::array<const char *, 5> kanagawa = {
    "#4FAFE4", "#D2DC33", "#C13AEA", "#20C36E", "#C45A41",
};
// Letter case changes from entry to entry, and palette() passes the strings on as written, so a
// comparison with other colour texts has to ignore case.
const std::array<const char *, 5> kanagawa_alternative = {
    "#8469A0", "#53885e", "#C95E68", "#597fbc", "#A0B96D",
};
// The darkest entry, #6336E2 at index 1, stands next to the lightest, #5CFF57 at index 2.
const std::array<const char *, 5> kiss = {
    "#D0872D", "#6336E2", "#5CFF57", "#FF4481", "#47A0D8",
};
// No channel falls below 77 hex, the red of #77FFD6, so these are light tints that show better on
// a dark background than on white.
const std::array<const char *, 5> memory = {
    "#FE89FF", "#77FFD6", "#FFC9A3", "#8980CD", "#92EA80",
};
// The violet #8420F0 at index 2 sits between two lighter entries: its green channel is 20 hex
// against A9 before it and F6 after it.
const std::array<const char *, 5> lilies = {
    "#5CE4EE", "#C4A94F", "#8420F0", "#29F650", "#C83947",
};
// Index 3 (#31B93D) and index 11 (#3FBF15) are both greens, so the last entry resembles one that a
// shorter run of colours already uses.
const std::array<const char *, 12> antique = {
    "#35DDD6", "#D6940F", "#5D23BC", "#31B93D", "#A91937", "#227AD2",
    "#B8DC2F", "#BC32C8", "#2AA275", "#BB6438", "#2118E4", "#3FBF15",
};
// The entries alternate between upper and lower case, #E11EA1 and then #3eb8bd. Qt reads hex
// digits in either case, so this matters only where the strings are compared as text.
const std::array<const char *, 12> bold = {
    "#E11EA1", "#3eb8bd", "#B88F16", "#834cc6", "#51E76A", "#be4c5b",
    "#4D93F3", "#b8e744", "#F647F7", "#55ffcd", "#DA8447", "#6757d7",
};
// The colours are strong rather than pale: the channels of #FC7318 at index 2 run from 18 to FC.
const std::array<const char *, 12> pastel = {
    "#CB44CD", "#2BD4A0", "#FC7318", "#3D29D7", "#51E92F", "#CD387F",
    "#48D1FB", "#FCF352", "#BB50F4", "#3DE278", "#F53224", "#365BDD",
};
// Similar hues return after eight places: greens at 0 and 8 (#07B565, #1AAB38), reddish tones at 1
// and 9, blues at 2 and 10. The first eight are the most distinct.
const std::array<const char *, 12> prism = {
    "#07B565", "#984124", "#1820D0", "#52DE0C", "#D72695", "#07A6B4",
    "#D8AF10", "#7F3AC5", "#1AAB38", "#D60F1F", "#104BAD", "#73A215",
};
// Index 0 (#70DCFA) and index 8 (#3BFFE8) are both light cyan, and index 3 (#67FF9B) and index 11
// (#68F369) both light green, so the last entries partly repeat the first ones.
const std::array<const char *, 12> safe = {
    "#70DCFA", "#FFF142", "#C054FF", "#67FF9B", "#D2514B", "#607EDF",
    "#90D046", "#E12EC1", "#3BFFE8", "#FFAC35", "#6F32FF", "#68F369",
};
// The lowest channel value is 3E hex, the blue of #DD8D3E at index 10, so no entry comes near
// black.
const std::array<const char *, 12> vivid = {
    "#EA83C0", "#4DEAFF", "#D0BF71", "#AF54FF", "#5BFC82", "#F9777E",
    "#7699DE", "#ABCE6E", "#FB77F1", "#57DDC0", "#DD8D3E", "#896CFF",
};
// Index 3 is pure white, #FFFFFF, and cannot be seen on a white background; the entry after it,
// #f0dbb6, is pale too.
const std::array<const char *, 5> mario = {
    "#df281d", "#0058c7", "#602c18", "#FFFFFF", "#f0dbb6",
};
// Index 3, #536B81, is a greyish blue whose channels lie only 2E hex apart, which makes it the
// least colourful of the five.
const std::array<const char *, 5> luigi = {
    "#8A70B9", "#44954A", "#903449", "#536B81", "#899C3D",
};
// One entry shorter than mario and luigi, so index 4 fits those two but is out of range here.
// Index 1, #99FFFB, is the palest.
const std::array<const char *, 4> yoshi = {
    "#DA7DC2",
    "#99FFFB",
    "#C5A35E",
    "#BC93FF",
};
// Index 1, #B7BE7E, has red and green only 7 apart and so reads as a dull yellow-green; index 3,
// #A3F9D0, is the palest entry.
const std::array<const char *, 4> isabelle = {
    "#58ACE5",
    "#B7BE7E",
    "#AB79B7",
    "#A3F9D0",
};
// Five places but three colours: indexes 1 and 2 are both #8B534C, 3 and 4 both #7ACABB. The
// repeats count towards the length, so removing one would shift the entries after it.
const std::array<const char *, 5> tomnook = {
    "#EF902E", "#8B534C", "#8B534C", "#7ACABB", "#7ACABB",
};
// The palettes' own colours; the counts differ where they repeat.
const std::array<const char *, 256> glasbey = {
    "#d60000", "#0000ff", "#00ff00", "#000033", "#005500", "#ff22bb", "#ffcc00", "#0099ff", "#00ffbb", "#885544",
    "#119999", "#551199", "#ffaaee", "#bbcc77", "#ff9955", "#880055", "#ccff33", "#dd00ff", "#112211", "#ff5577",
    "#11aa11", "#8888aa", "#cc77ff", "#776600", "#22ffff", "#0066ff", "#880011", "#330000", "#ffaaaa", "#224499",
    "#55ccff", "#44aa66", "#00ff77", "#667755", "#004466", "#88aa00", "#aaff88", "#99ddbb", "#9955aa", "#ffff77",
    "#7733ee", "#bb6688", "#bb9966", "#440055", "#884400", "#553355", "#ffcc66", "#443300", "#aa99ff", "#aa00aa",
    "#ff7700", "#ccccff", "#ffeebb", "#ee66bb", "#bbbbaa", "#cc6655", "#ff0088", "#bb8800", "#005555", "#668833",
    "#77ee33", "#1188bb", "#ff0044", "#ff6644", "#772233", "#007755", "#00ccaa", "#000011", "#aa0044", "#ff55ff",
    "#aaeeff", "#00cc66", "#7755cc", "#dddd00", "#555555", "#bb0088", "#aa8888", "#99ffbb", "#118822", "#aa3300",
    "#000066", "#77aabb", "#ffaa22", "#004422", "#0000aa", "#445511", "#4477ee", "#ddbbcc", "#6677bb", "#bbaa00",
    "#11ccdd", "#ddffbb", "#88aa77", "#ff88aa", "#ffbb88", "#bb88bb", "#bb44ee", "#bb6600", "#550033", "#77aaee",
    "#cc3333", "#0033aa", "#551100", "#99dd44", "#77bb55", "#553333", "#ee88ee", "#bb7744", "#447788", "#770077",
    "#776633", "#885588", "#aa9933", "#77aa99", "#8800ff", "#cc3377", "#885566", "#221100", "#8866ff", "#0044ee",
    "#77ffdd", "#ffddcc", "#aa4488", "#223366", "#cc55cc", "#66ff99", "#333344", "#bbccdd", "#1111dd", "#cccc55",
    "#ff0066", "#555577", "#cc8877", "#553377", "#ff8888", "#ccffee", "#66dd55", "#00cc88", "#eeff99", "#220022",
    "#778800", "#8800bb", "#111155", "#ff5511", "#8833aa", "#ffccff", "#ff9977", "#cc5566", "#559911", "#223300",
    "#88cc88", "#999955", "#00cc11", "#883322", "#ffaacc", "#996600", "#44aa88", "#00aacc", "#ff77ff", "#336633",
    "#cc6633", "#6633cc", "#007733", "#eedd88", "#999977", "#005599", "#778888", "#553399", "#eeff00", "#aacc00",
    "#ee00cc", "#ddaaff", "#cc9944", "#7766bb", "#ff44aa", "#aa99dd", "#ccee66", "#ffdd55", "#ee8822", "#334433",
    "#773355", "#ddaa00", "#ddbb99", "#ff0000", "#88cccc", "#cc1144", "#441144", "#447766", "#99aa44", "#ff6699",
    "#664400", "#99ff00", "#ff7766", "#bbcc99", "#003333", "#bb77dd", "#1177cc", "#cc5500", "#776655", "#cc77bb",
    "#00aaee", "#aa11ee", "#aa5555", "#663311", "#772266", "#77dd77", "#cc8899", "#99ccff", "#000088", "#44ff55",
    "#66ddcc", "#eeff55", "#66bb00", "#dd1166", "#ddeecc", "#aa3399", "#776677", "#555533", "#aadd77", "#997733",
    "#ddbb77", "#ff5555", "#99ff66", "#995533", "#997755", "#ff00ee", "#99dd00", "#447700", "#002244", "#dd6699",
    "#992233", "#993355", "#99ffff", "#ff3333", "#442211", "#cc00dd", "#bbffcc", "#116699", "#dd33bb", "#7799ff",
    "#3355cc", "#dddd44", "#77ddaa", "#7777ff", "#335566", "#ff7733", "#222222", "#555599", "#559966", "#554433",
    "#550077", "#776699", "#55bb44", "#559944", "#556600", "#eeaa44",
};
// Equal to glasbey up to index 8; index 9 is #aa5566 here and #885544 there. The two lists are
// interchangeable for up to nine colours, not beyond.
const std::array<const char *, 256> glasbey_bw = {
    "#d60000", "#0000ff", "#00ff00", "#000033", "#005500", "#ff22bb", "#ffcc00", "#0099ff", "#00ffbb", "#aa5566",
    "#119999", "#551199", "#996611", "#ccff77", "#ffaaff", "#dd00ff", "#ff0066", "#00aa11", "#99aa66", "#9999bb",
    "#ff8800", "#ffaa88", "#660055", "#770000", "#22ffff", "#555544", "#0066ff", "#224499", "#005577", "#eeff00",
    "#44ccff", "#bbffcc", "#cc66ee", "#00ff77", "#33aa66", "#99aa00", "#ffdd77", "#440011", "#9966aa", "#ff66aa",
    "#7733ee", "#ee6655", "#ffbbcc", "#99ee11", "#aa9988", "#aa0055", "#553300", "#003311", "#99dddd", "#ffeebb",
    "#9988ff", "#553355", "#aa1199", "#000055", "#666622", "#aa4400", "#ff8899", "#bb0033", "#cc9911", "#337755",
    "#558811", "#88ee88", "#ccbbff", "#00ccaa", "#004444", "#5577bb", "#ee8844", "#996644", "#aa11cc", "#886677",
    "#bb9955", "#88bb99", "#ff55ff", "#eeee55", "#ff77dd", "#bbddff", "#7744aa", "#0000aa", "#dd88bb", "#77bb00",
    "#553333", "#ff2244", "#ee0088", "#ccdd77", "#44dd22", "#779999", "#ff6633", "#003366", "#0088aa", "#aa4488",
    "#11ccdd", "#442266", "#2244bb", "#222200", "#88bbff", "#773322", "#eeccbb", "#772244", "#00cc66", "#cc8888",
    "#558844", "#2277ee", "#88bb55", "#9966ff", "#ffaa00", "#998811", "#778866", "#99ff66", "#88cc88", "#002233",
    "#330033", "#008822", "#660077", "#8800ff", "#ee5577", "#ddccdd", "#77ffdd", "#0099dd", "#eeaa55", "#bbdd11",
    "#bb77dd", "#0044ee", "#aa4433", "#aa1100", "#770022", "#ccbb00", "#444455", "#9988dd", "#331122", "#bbccbb",
    "#cc7755", "#1111dd", "#ccffaa", "#665588", "#ffbbee", "#88ffbb", "#aa0077", "#884411", "#335522", "#ccbb88",
    "#44ff99", "#332288", "#ffffaa", "#009977", "#dd44cc", "#889933", "#ffcc88", "#9933bb", "#cc9977", "#cc7700",
    "#331100", "#ffee22", "#667788", "#ccbb44", "#dd44aa", "#55dd55", "#6633cc", "#cc55ff", "#ff4400", "#ccdd99",
    "#6666cc", "#77aacc", "#77ff11", "#cc66bb", "#007733", "#66ccbb", "#446600", "#aa3344", "#eeffdd", "#55aa33",
    "#444411", "#773366", "#aa88bb", "#ffff88", "#bb99aa", "#337777", "#ee00cc", "#ee4455", "#880055", "#883388",
    "#775544", "#dd6600", "#cc6666", "#cc5588", "#cc1155", "#005599", "#002266", "#887755", "#00cc88", "#ffbb44",
    "#aa11ee", "#000077", "#ccbb66", "#ff77ff", "#aa6688", "#1122aa", "#7799ee", "#aaffee", "#550000", "#cc0022",
    "#ff4488", "#2277aa", "#aabbcc", "#776600", "#ffdd55", "#aacc44", "#66bbcc", "#222244", "#ff4433", "#6655dd",
    "#00ff55", "#ccff22", "#ff88cc", "#774455", "#ff00ee", "#cc99ee", "#77eeff", "#99dd66", "#446655", "#6677ff",
    "#ff6600", "#cc4400", "#bb6622", "#ff99bb", "#cc8844", "#66aa77", "#002211", "#775522", "#005533", "#ccff55",
    "#ccffff", "#dd6633", "#ffbbaa", "#77ddaa", "#9966dd", "#ff0011", "#ff8877", "#000022", "#220044", "#66cc77",
    "#333333", "#884444", "#666688", "#888844", "#774488", "#77aa22", "#66cc00", "#550033", "#88ddff", "#44eebb",
    "#11aa44", "#aa2222", "#443311", "#559988", "#996666", "#7700bb",
};
// The first ten are those of d3_10 in lower case, in the same order, so items 0 to 9 keep their
// colours when a set grows past ten. From index 10, #0000ff, the list goes on with other colours.
const std::array<const char *, 256> glasbey_category10 = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf",
    "#0000ff", "#ff22ff", "#00ff00", "#110022", "#003300", "#000088", "#00ffcc", "#ffbb88", "#bbdd99", "#ff0077",
    "#886600", "#0066ff", "#770044", "#bbff22", "#008866", "#990099", "#bbbbee", "#00ff88", "#9944ff", "#ff7788",
    "#004455", "#660000", "#ff22bb", "#003388", "#ffbb00", "#332200", "#dd77ff", "#ffbbcc", "#557722", "#664466",
    "#aaffee", "#aaff88", "#cc6633", "#ffee00", "#6699ff", "#44cc00", "#440055", "#ff0000", "#ffee88", "#aa9966",
    "#00bbff", "#bb0077", "#00bb77", "#bb1144", "#ddaa44", "#441122", "#1111cc", "#7744cc", "#ffbbff", "#99bbaa",
    "#aa5577", "#556644", "#99ddff", "#ddff66", "#663300", "#00ffff", "#88bb55", "#ffeebb", "#227777", "#dd8877",
    "#444400", "#55ccaa", "#001100", "#003366", "#999933", "#bb88bb", "#99ffbb", "#88cc33", "#992200", "#bb00cc",
    "#993388", "#554444", "#aa4444", "#77aa77", "#ccbbbb", "#dd99ff", "#6699bb", "#ff55aa", "#007733", "#ff2255",
    "#114433", "#9988ff", "#4466bb", "#ff55ee", "#1144bb", "#77ff66", "#7700bb", "#ff6633", "#bb7700", "#000044",
    "#556688", "#ee88aa", "#55dd77", "#8888cc", "#ffdd44", "#663399", "#779900", "#bb00ff", "#cc4477", "#ddff99",
    "#aa7744", "#772233", "#ff9955", "#bb8888", "#441100", "#ffddff", "#ee6655", "#776633", "#ffccbb", "#554488",
    "#cc33aa", "#0044ee", "#220066", "#ccdd11", "#77ff33", "#0077ee", "#cceecc", "#330033", "#00cc44", "#33ffaa",
    "#77aaee", "#994422", "#7700ee", "#ee9911", "#00ff55", "#ccbb66", "#bbaaff", "#ff0033", "#cc55ff", "#666600",
    "#77cc88", "#115500", "#227700", "#77eeff", "#112233", "#886677", "#aa55cc", "#ccaa00", "#336633", "#77ffdd",
    "#ff5588", "#55aa99", "#995500", "#007799", "#220000", "#991122", "#cc5500", "#889955", "#ff77ee", "#668877",
    "#ff0099", "#ccddee", "#550088", "#aa8800", "#cc9977", "#ccbb99", "#662255", "#559944", "#3322bb", "#dd3300",
    "#776699", "#332255", "#bbcc66", "#9988aa", "#aaff55", "#990044", "#773322", "#0033ff", "#77bbcc", "#0099ee",
    "#99aabb", "#dd9955", "#eeff00", "#776655", "#ffff55", "#cc6677", "#554422", "#ccaacc", "#663333", "#aa66ff",
    "#770077", "#445555", "#cc0066", "#ffcc77", "#3399aa", "#11aa00", "#ddddcc", "#aadddd", "#aa9988", "#99bb00",
    "#112200", "#44aa77", "#ddcc55", "#bb4433", "#ff00dd", "#0099cc", "#5555bb", "#aabb88", "#225588", "#ff5566",
    "#333322", "#995599", "#eeffbb", "#77cc55", "#88dd00", "#cc44cc", "#bb4488", "#dd00bb", "#6677ff", "#ff9977",
    "#eeee66", "#cc66cc", "#bbffcc", "#cc6655", "#009944", "#334422", "#9922bb", "#ff77aa", "#002288", "#aaee99",
    "#888866", "#332233", "#000011", "#99ddbb", "#66aa22", "#333355", "#44dddd", "#884455", "#113333", "#aadd66",
    "#7766ff", "#ffcc55", "#9900dd", "#aa8833", "#cc77aa", "#557788", "#550011", "#dd7722", "#005555", "#dd99bb",
    "#ff5500", "#885522", "#ff66cc", "#993355", "#cc4422", "#006655",
};
// Index 2 (#000011) is almost black and index 3 (#ffeeff) almost white, so on a black or a white
// background one of the first four is hard to see.
const std::array<const char *, 256> glasbey_cool = {
    "#3b00fb", "#00ff77", "#000011", "#ffeeff", "#aa44aa", "#008866", "#0099ff", "#ff00ff", "#00ddff", "#000055",
    "#777788", "#0055ee", "#aaffcc", "#eeaaee", "#003366", "#8811cc", "#00bb66", "#224433", "#99bbaa", "#99bbee",
    "#aa88ff", "#774477", "#ff77ff", "#3355bb", "#008899", "#330033", "#00ffee", "#221199", "#00ffbb", "#7777bb",
    "#bbffff", "#cc00bb", "#443344", "#660066", "#1177aa", "#bb66ff", "#bb00ff", "#225566", "#bb99bb", "#00bbff",
    "#1111cc", "#00bbbb", "#7744bb", "#44cc99", "#007733", "#557766", "#aaaaff", "#000033", "#553388", "#77bbcc",
    "#880099", "#dd88ee", "#9966bb", "#0077ff", "#7744ff", "#cc33ee", "#ddccff", "#002222", "#bbbbcc", "#440077",
    "#33ee88", "#66aa88", "#335599", "#7788ee", "#66eeee", "#002288", "#555577", "#5599dd", "#005533", "#7744dd",
    "#ff44ee", "#112266", "#7766ee", "#bb44cc", "#886688", "#6699bb", "#006666", "#77ccbb", "#3377cc", "#00aacc",
    "#aaddff", "#669999", "#443366", "#00cc55", "#ccdddd", "#6611aa", "#bb88cc", "#7700ee", "#0033ff", "#113344",
    "#9999cc", "#66ffcc", "#222244", "#aa66dd", "#7766cc", "#2233cc", "#005588", "#442244", "#3344bb", "#009955",
    "#441155", "#665599", "#77ddee", "#334444", "#aa44ff", "#0088ff", "#77ccff", "#aa0099", "#447788", "#44aa77",
    "#2299cc", "#110022", "#556666", "#8899aa", "#ddffee", "#339988", "#33ddcc", "#883388", "#2200aa", "#00aaff",
    "#aa00bb", "#995599", "#9988dd", "#22dd99", "#224466", "#bb66bb", "#773399", "#117766", "#77aaff", "#5555ff",
    "#11ccff", "#77eecc", "#9933cc", "#336688", "#aaddcc", "#002211", "#556699", "#ccaaee", "#004499", "#dd55ee",
    "#6688bb", "#665566", "#99ffee", "#000044", "#6677ee", "#77eeaa", "#dd66dd", "#ffccff", "#663377", "#004444",
    "#66ffaa", "#5533bb", "#5522cc", "#dd77ff", "#110077", "#cc99ff", "#5544aa", "#222233", "#778888", "#ddbbdd",
    "#ddddff", "#dd11ff", "#5566bb", "#9977aa", "#aa77ff", "#77bbff", "#664466", "#44bb99", "#8888aa", "#2288aa",
    "#552255", "#dd00dd", "#33bbcc", "#442299", "#cceeff", "#ffddff", "#44bb77", "#881188", "#9944bb", "#006633",
    "#99aacc", "#aaeecc", "#0000dd", "#aabbbb", "#aa99aa", "#331166", "#2277bb", "#bbbbff", "#8855bb", "#aaccdd",
    "#aa00dd", "#88bbdd", "#00eeff", "#aa77dd", "#9955dd", "#00eecc", "#221144", "#005544", "#88cccc", "#cc99cc",
    "#66ccee", "#cc88ff", "#aa99ff", "#3344ff", "#dd99ee", "#337755", "#660088", "#eeffff", "#008888", "#779988",
    "#0066dd", "#8855ff", "#4455dd", "#44aaaa", "#443377", "#447777", "#66aadd", "#8899dd", "#002277", "#8866dd",
    "#9911ee", "#774499", "#aaeeff", "#33ffff", "#556677", "#3377dd", "#776699", "#9966ff", "#221122", "#cc55ff",
    "#77ddaa", "#5599aa", "#008855", "#8866aa", "#00bbaa", "#00ccaa", "#6655aa", "#552288", "#6666ff", "#88ccaa",
    "#ee88ff", "#001111", "#667799", "#5511dd", "#ff99ff", "#6633ff", "#ffaaff", "#ddccdd", "#66aa99", "#ee44ff",
    "#7788dd", "#002299", "#220022", "#6699ff", "#00dd88", "#bbaadd",
};
// The first four entries are those of glasbey; index 4 is #556600 here and #005500 there. Very
// dark entries occur as well, such as #110000 at index 50, which hardly differs from a black
// background.
const std::array<const char *, 256> glasbey_dark = {
    "#d60000", "#0000ff", "#00ff00", "#000033", "#556600", "#ff22bb", "#0099aa", "#0077ff", "#aa5566", "#660088",
    "#002211", "#cc7700", "#dd00ff", "#009900", "#ff0066", "#666699", "#330000", "#009966", "#777766", "#774411",
    "#bb66bb", "#7744ee", "#880011", "#770055", "#223388", "#0099dd", "#ee5599", "#333344", "#dd6644", "#006655",
    "#aa8833", "#dd55ee", "#000099", "#004400", "#779900", "#7755cc", "#333300", "#779966", "#aa0044", "#006688",
    "#aa0088", "#663355", "#bb7755", "#0066bb", "#997788", "#ee5566", "#000066", "#007722", "#553322", "#441155",
    "#110000", "#ee6600", "#8888dd", "#2200cc", "#9900bb", "#9900ff", "#660022", "#776633", "#ff2244", "#003366",
    "#aa3300", "#559988", "#774488", "#0033aa", "#994433", "#668899", "#ff00dd", "#446633", "#114444", "#aa77aa",
    "#aa44bb", "#1155ee", "#ff0088", "#551100", "#669944", "#330022", "#994477", "#aa0066", "#aa6622", "#bb0022",
    "#444433", "#bb44ff", "#dd55bb", "#0044ff", "#888811", "#ff5533", "#114422", "#aa66ff", "#885544", "#aa8877",
    "#dd6688", "#cc00bb", "#001155", "#6600bb", "#665566", "#5566cc", "#aa8855", "#776600", "#448811", "#aa77dd",
    "#771177", "#006633", "#001122", "#888844", "#8888aa", "#ff4400", "#442288", "#880044", "#4488ee", "#bb4455",
    "#772200", "#5522aa", "#773333", "#554400", "#446666", "#443366", "#dd2266", "#cc11dd", "#dd2299", "#336611",
    "#442233", "#114466", "#8877ff", "#cc6622", "#cc7777", "#4477aa", "#cc1144", "#229933", "#222211", "#448855",
    "#3333cc", "#aa7700", "#994400", "#990099", "#222244", "#0055cc", "#6633ff", "#bb4488", "#8800dd", "#885566",
    "#4499bb", "#8833bb", "#cc6655", "#334488", "#550033", "#112222", "#dd4433", "#443333", "#ff0011", "#773399",
    "#aa6688", "#003344", "#445566", "#117788", "#8866aa", "#aa3333", "#6688cc", "#772244", "#554422", "#6655aa",
    "#444466", "#ee44cc", "#335544", "#dd4400", "#bb3366", "#221122", "#332200", "#334400", "#ee6633", "#0088dd",
    "#220033", "#996633", "#993388", "#335588", "#cc6699", "#990000", "#440066", "#557755", "#009988", "#007755",
    "#6688ff", "#9955bb", "#5544cc", "#005566", "#666644", "#4444aa", "#cc7744", "#aa44dd", "#998888", "#aa4422",
    "#556688", "#334422", "#664444", "#001188", "#775577", "#cc66dd", "#776666", "#553300", "#558888", "#aa7777",
    "#882233", "#553388", "#552222", "#008888", "#665544", "#777788", "#113300", "#775511", "#dd1177", "#7766ff",
    "#668822", "#449955", "#552255", "#555522", "#ff4488", "#3311ee", "#886644", "#dd0022", "#668844", "#9988bb",
    "#555500", "#bb22ff", "#7733cc", "#449977", "#2211bb", "#998866", "#116666", "#885588", "#aa5599", "#556622",
    "#bb1100", "#993355", "#4466aa", "#660000", "#ff4466", "#0088bb", "#cc22aa", "#337733", "#aa1133", "#cc44cc",
    "#555555", "#220044", "#442244", "#cc5500", "#ee00ee", "#332266", "#331100", "#001100", "#0077bb", "#447766",
    "#bb7788", "#221166", "#aa66dd", "#885500", "#002288", "#cc3388",
};
// Starts with the softer red #d21820, followed by pure green and pure blue. Pure red, #ff0000,
// comes only at index 36, so a long series holds two similar reds.
const std::array<const char *, 256> glasbey_hv = {
    "#d21820", "#00ff00", "#0000ff", "#00ccff", "#ffdd55", "#ff77ee", "#008844", "#003388", "#886633", "#882255",
    "#00ffdd", "#ff8800", "#aaff77", "#dd00ff", "#7766ff", "#ff0088", "#336688", "#5599ff", "#779900", "#ff9977",
    "#880099", "#ddff00", "#0000aa", "#009999", "#00aa00", "#ff7799", "#00ff99", "#bb8811", "#882222", "#bb5511",
    "#ff00cc", "#bb1188", "#88ee11", "#8855bb", "#dd2255", "#8833ff", "#ff0000", "#22cc88", "#00ee55", "#999944",
    "#66eeee", "#cc66ff", "#bbcc11", "#331188", "#ddaa66", "#3366dd", "#66bb55", "#0099dd", "#eeff77", "#ff6633",
    "#bb6655", "#dd66aa", "#4466aa", "#ffbb00", "#55bb99", "#ffee11", "#9911cc", "#ff6666", "#884411", "#338800",
    "#88cc22", "#ffaa44", "#1199bb", "#bbaa11", "#0044ff", "#882277", "#aacc55", "#ff55ff", "#ff55bb", "#cc33bb",
    "#bb1166", "#991100", "#bb4455", "#008866", "#bb7733", "#00cc55", "#558833", "#1144cc", "#ccff55", "#8844cc",
    "#ff0044", "#77ffbb", "#886600", "#ddcc66", "#662288", "#bb55bb", "#bb4433", "#66dd44", "#ee8844", "#33dd00",
    "#880033", "#ff5599", "#cc00cc", "#cc7700", "#66ccdd", "#888800", "#0011dd", "#6633dd", "#ff00aa", "#884433",
    "#bb5577", "#117788", "#dd3300", "#aa0033", "#77bbff", "#6600aa", "#aa77ff", "#eebb55", "#77ff88", "#883344",
    "#00aa55", "#eecc00", "#dd6600", "#cc44ff", "#00ddcc", "#ff7755", "#11aa77", "#aa8844", "#7788ff", "#004488",
    "#ff00ee", "#ffff55", "#ff6600", "#443399", "#55aa11", "#5588bb", "#0066ff", "#dd1188", "#66ddaa", "#cccc44",
    "#9955ff", "#6655cc", "#ffaa66", "#990066", "#990088", "#ff0066", "#bbff22", "#7700ff", "#4455aa", "#dd9900",
    "#aa00ee", "#aa4488", "#77dd66", "#88aa44", "#cc4422", "#ff4433", "#aadd00", "#1122aa", "#dd6666", "#77ff55",
    "#0088dd", "#0077dd", "#00ffbb", "#99bb22", "#cc0033", "#33ff44", "#225588", "#eebb33", "#22aa33", "#ee33bb",
    "#cc6644", "#dd55bb", "#dd5588", "#664499", "#ff5577", "#dd0066", "#995500", "#338877", "#77ff00", "#00bbbb",
    "#bb66dd", "#11bbff", "#aaaa33", "#ff4455", "#bbee66", "#99ee44", "#00cc33", "#dd8855", "#bb2255", "#5500cc",
    "#77ffdd", "#ff77cc", "#5555ff", "#77ccff", "#6633aa", "#00ffff", "#cc44dd", "#dd9944", "#55ee99", "#66cc00",
    "#44aaff", "#ffee77", "#993311", "#884499", "#00ddff", "#55aabb", "#7777ff", "#55aadd", "#ee5544", "#ff8833",
    "#55bb77", "#ff4400", "#449966", "#449944", "#aa33bb", "#ee77ff", "#778822", "#ddee22", "#cc4499", "#aa44dd",
    "#558811", "#00aa99", "#885533", "#0055bb", "#6688dd", "#887722", "#bb9933", "#aa1122", "#6699dd", "#00ddaa",
    "#55ee66", "#dd4455", "#55ccbb", "#dd22ee", "#22ccaa", "#3388ff", "#88cc55", "#44cc66", "#8833aa", "#77ddff",
    "#66bbdd", "#ee44dd", "#008822", "#dd6633", "#0077bb", "#2233aa", "#0033cc", "#bb7755", "#aa3366", "#bb2200",
    "#993399", "#00eeff", "#660088", "#ddbb66", "#bbdd44", "#aa5522", "#cc4400", "#0066bb", "#66aa33", "#00bbdd",
    "#0077ff", "#5533bb", "#5533ff", "#4488aa", "#000088", "#002288",
};
// Index 60 is pure white, #ffffff, and index 3 is the very pale #ffffcc, so on a white background
// the fourth colour is already faint and the 61st cannot be seen.
const std::array<const char *, 256> glasbey_light = {
    "#d70000", "#00ff00", "#0088ff", "#ffffcc", "#ff00bb", "#ffee00", "#009944", "#bb7799", "#00ddff", "#cc8833",
    "#bb66ff", "#ff4477", "#bbff77", "#779988", "#00ffcc", "#ddddff", "#889900", "#5588bb", "#ffbbaa", "#ee00ff",
    "#00ff88", "#33bb00", "#ff88ee", "#ff7700", "#cc6655", "#bbaaff", "#ffee77", "#aaff00", "#aaffee", "#aaaa66",
    "#ffbb11", "#00bbaa", "#99dd99", "#dd5599", "#ffbbee", "#ffcc88", "#aa8877", "#2299aa", "#99cc00", "#ff6644",
    "#00bbff", "#77bb44", "#ccccbb", "#ff8899", "#9999aa", "#00ffff", "#559966", "#77ff55", "#8877ee", "#bb9900",
    "#ff66ff", "#44dd88", "#bb77cc", "#99ccdd", "#ff9966", "#cccc22", "#9988bb", "#bbdd77", "#ff2299", "#ddff33",
    "#ffffff", "#6699ee", "#ff3344", "#ddaabb", "#bb8855", "#99bbee", "#dd44bb", "#00bb88", "#ffbb55", "#99ccaa",
    "#ff9933", "#11cc55", "#ccbb55", "#779944", "#229911", "#cc88ff", "#99ff99", "#ff6666", "#eeff66", "#eeee99",
    "#998822", "#dd5577", "#ccffcc", "#cc44ff", "#ee11dd", "#ee88bb", "#66eecc", "#ffddbb", "#eeaaff", "#ff9988",
    "#88ffbb", "#00dd11", "#ff5511", "#66cccc", "#888866", "#66bb66", "#dd6622", "#ffdd44", "#77dd55", "#aacc44",
    "#bb7777", "#77dd00", "#66aacc", "#77ff11", "#cccc99", "#dd9911", "#ccffaa", "#cc55dd", "#00ff66", "#88eeff",
    "#ffdddd", "#cceedd", "#009977", "#ccbbee", "#aaff55", "#cc7744", "#77aa00", "#00ffaa", "#ccaa66", "#ccaa88",
    "#cc99cc", "#7788ee", "#449988", "#cc6688", "#88aa77", "#ff55bb", "#eeaa77", "#eeff88", "#dd66bb", "#cc7700",
    "#33dd44", "#ee99aa", "#77ff77", "#ff5599", "#cceeff", "#998844", "#0099cc", "#559933", "#dd6644", "#66aaaa",
    "#ff77aa", "#aa8899", "#77ccff", "#22aaff", "#bbaaaa", "#ccbb33", "#66bb22", "#66ccaa", "#ff44dd", "#aa88ee",
    "#33bbdd", "#aabb55", "#bb66aa", "#aa77ff", "#aaaa88", "#aabbbb", "#44bb55", "#99dd44", "#ccdd00", "#00ff44",
    "#99dd77", "#778888", "#7788aa", "#22aaaa", "#0099ff", "#cc66cc", "#ddbb00", "#ccff55", "#aacc88", "#22dddd",
    "#9977bb", "#99aaee", "#7788cc", "#77bb88", "#eeccee", "#dd88cc", "#33aa66", "#66ff99", "#dd9988", "#11ddaa",
    "#88aabb", "#ff8844", "#dd7777", "#ddaa55", "#dddd55", "#ff1177", "#ff4433", "#cccc77", "#aaaa33", "#dd44ee",
    "#bb66dd", "#bb8811", "#ccee66", "#6677ff", "#ff2255", "#ff3311", "#aaee22", "#55cc88", "#aa77aa", "#ee88ff",
    "#dd8866", "#ffff44", "#88aa33", "#77bbff", "#ccddbb", "#99ddcc", "#eebb33", "#ccaacc", "#669977", "#99eebb",
    "#88bb66", "#eecc55", "#998888", "#77ffff", "#dd99bb", "#aa9966", "#ff9900", "#99bbaa", "#aaaacc", "#ff66dd",
    "#ccdddd", "#66bbaa", "#00bbcc", "#ffeeff", "#ddbbaa", "#ffeedd", "#cc9999", "#66ddcc", "#33bb33", "#bb99dd",
    "#ccffff", "#11ccaa", "#ccbbcc", "#4499dd", "#559911", "#66ddaa", "#66bbcc", "#8899cc", "#aaaa00", "#ffccdd",
    "#eebbff", "#33eeff", "#88ddff", "#999944", "#ffaaee", "#eedd99", "#aaccee", "#cceeaa", "#00ccff", "#eecc99",
    "#ffdd88", "#55aa88", "#00eedd", "#77dd77", "#00dd77", "#dd66ff",
};
// Black and white stand at indexes 2 and 3, so on a plain black or plain white background one of
// the first four colours disappears.
const std::array<const char *, 256> glasbey_warm = {
    "#d70000", "#ffff00", "#000000", "#ffffff", "#ff55bb", "#887722", "#996677", "#ff9900", "#ffff99", "#660000",
    "#ff9977", "#ff2266", "#991155", "#ffaadd", "#333300", "#aa5500", "#aaaa88", "#ccbb22", "#440022", "#885533",
    "#444444", "#dd6677", "#eebb66", "#eebbbb", "#bb2233", "#ff6600", "#ffeebb", "#bb8800", "#331100", "#666644",
    "#ff6655", "#dd0077", "#ffff66", "#bbbb66", "#cc6699", "#ff8844", "#888888", "#cc9977", "#883344", "#992200",
    "#ffcc00", "#bb5544", "#cc8844", "#773300", "#ff2244", "#bbbbbb", "#999922", "#cc8888", "#553344", "#cc4400",
    "#ff6699", "#ffdd66", "#997766", "#553300", "#ffbb44", "#ff99aa", "#ffccaa", "#bb99aa", "#998855", "#222211",
    "#555500", "#772255", "#cc1155", "#996600", "#220011", "#ff88cc", "#cc7700", "#990033", "#dddd11", "#775511",
    "#ffddee", "#664433", "#cc88aa", "#ff5533", "#773322", "#cccc55", "#cc0022", "#eeddcc", "#ffaa55", "#bb9944",
    "#cc4477", "#440000", "#ee5566", "#ff0000", "#ff0099", "#660022", "#cc3388", "#bb6677", "#cccc99", "#aa6633",
    "#cc7766", "#ee7700", "#ffaa99", "#332222", "#cc5533", "#eedd88", "#dd1144", "#ff8888", "#eeaa77", "#776666",
    "#aa4466", "#ccaa33", "#993333", "#ddaa00", "#995555", "#dd7744", "#884466", "#552222", "#ffdd44", "#ccaa99",
    "#ddbb88", "#332200", "#776633", "#ee6633", "#880011", "#aa7755", "#ff4400", "#bb3355", "#999944", "#ff4488",
    "#888866", "#aa3377", "#554422", "#bb1166", "#ee66aa", "#ffffdd", "#994422", "#552200", "#dd4433", "#ee7799",
    "#554400", "#aa0000", "#ee7766", "#777733", "#ff0077", "#dddd44", "#555544", "#dd9933", "#777700", "#aa4411",
    "#555522", "#ffff44", "#aa8888", "#ddbbcc", "#ff9933", "#660033", "#bbaa66", "#774444", "#eeaabb", "#ff3322",
    "#443322", "#777766", "#aa9900", "#221100", "#775566", "#aa6688", "#bbaa44", "#997700", "#ffffbb", "#cc6611",
    "#662233", "#ffbbdd", "#ddccaa", "#dddddd", "#ee3399", "#774400", "#999988", "#ffbb11", "#ffcc88", "#553333",
    "#aa3322", "#aa6655", "#bb9966", "#aa7733", "#bb8877", "#aa5588", "#dd88bb", "#ee3333", "#ffee66", "#dd8833",
    "#ffcc44", "#ffee11", "#886644", "#dd9900", "#eeee77", "#aaaa00", "#dd8866", "#773333", "#995511", "#ee9999",
    "#dd9988", "#dd8899", "#ee99bb", "#dd7777", "#bb6644", "#ff4455", "#cc2211", "#ffee44", "#bb7722", "#ddcc11",
    "#662244", "#ddcc66", "#dddd99", "#330000", "#aa4455", "#ff7788", "#aa8844", "#bb3311", "#998811", "#cc5599",
    "#551100", "#994444", "#cc9955", "#992244", "#ee5511", "#997744", "#885544", "#443300", "#ccccbb", "#dd3377",
    "#ffaa22", "#cc5555", "#442200", "#772222", "#ddbb00", "#bb8833", "#bb2222", "#bb6666", "#aa8866", "#996666",
    "#ffdd11", "#bb8855", "#ff2255", "#ff9955", "#884455", "#ee5577", "#ff4466", "#881122", "#dd3355", "#ff4477",
    "#886611", "#775555", "#ffcc66", "#ddaa44", "#cc6688", "#ff0088", "#772200", "#ee9966", "#994433", "#993366",
    "#444400", "#ff8866", "#cc4444", "#ee8877", "#882233", "#887755",
};
// No channel goes above 9E hex, the green of #879E32, so the colours are fairly dark and suit a
// light background.
const std::array<const char *, 7> bottlerocket1 = {
    "#3F1682", "#2D9636", "#8A0F28", "#31587F", "#879E32", "#871C91", "#29926B",
};
// Two entries shorter than bottlerocket1 and with no colour in common, so indexes 5 and 6 fit
// there but are out of range here.
const std::array<const char *, 5> bottlerocket2 = {
    "#951263", "#4099A2", "#A08931", "#572489", "#228E39",
};
// The tones are soft: the channels of #657EA6 at index 1 lie 41 hex apart.
const std::array<const char *, 5> rushmore1 = {
    "#B36A71", "#657EA6", "#93AD5A", "#B26FB0", "#54BA9F",
};
// Indexes 1 to 4 are darker relatives of indexes 0 to 3 in rushmore1: #8D4C54 at 1 goes with
// #B36A71 at 0 there. The green #268A37 comes first, so equal indexes do not give matching hues.
const std::array<const char *, 5> rushmore2 = {
    "#268A37", "#8D4C54", "#496FA6", "#749527", "#813C81",
};
// One entry shorter than royal2, so index 4 fits only there.
const std::array<const char *, 4> royal1 = {
    "#983C6D",
    "#47A3B7",
    "#9A8E33",
    "#68179F",
};
// Runs one place behind royal1: after the green #37A426, index 1 (#AD5078) is close to index 0
// there (#983C6D), and index 2 (#458EAA) to index 1 there (#47A3B7).
const std::array<const char *, 5> royal2 = {
    "#37A426", "#AD5078", "#458EAA", "#A19F25", "#591676",
};
// The order forms a ramp from blue through yellow to red, #3B9AB2 to #F21A00, so the position
// carries meaning and sorting or shuffling would break the gradient.
const std::array<const char *, 5> rissou = {
    "#3B9AB2", "#78B7C5", "#EBCC2A", "#E1AF00", "#F21A00",
};
// The highest channel value is A9 hex, the green of #39A991, so all five are fairly dark.
const std::array<const char *, 5> darjeeling1 = {
    "#628B1C", "#820F79", "#39A991", "#764A1E", "#4830A6",
};
// Lighter than darjeeling1: each entry has a channel of at least CE hex, above the highest value
// found there, A9.
const std::array<const char *, 5> darjeeling2 = {
    "#949AF3", "#A5E582", "#CE6CAC", "#84E8EE", "#F0D887",
};
// Index 0 (#1723C8) and index 3 (#1198A0) both have almost no red, 17 and 11 hex; one is a deep
// blue and the other a teal.
const std::array<const char *, 4> chevalier = {
    "#1723C8",
    "#65B538",
    "#A10C6D",
    "#1198A0",
};
// Two entries are greens, index 1 (#63C989) and index 4 (#79AF42), with a red and a blue between
// them.
const std::array<const char *, 5> fantasticfox = {
    "#9655B7", "#63C989", "#CF554A", "#445FC5", "#79AF42",
};
// Strongly coloured: the channels of #5310E2 at index 2 lie D2 hex apart.
const std::array<const char *, 4> moonrise1 = {
    "#35E0CF",
    "#E49E2F",
    "#5310E2",
    "#2BC92F",
};
// As long as moonrise1 but muted: the channels of #5A9880 at index 2 lie only 3E hex apart.
const std::array<const char *, 4> moonrise2 = {
    "#929E62",
    "#96469F",
    "#5A9880",
    "#B66D4C",
};
// One entry longer than moonrise1 and moonrise2, so index 4, #8664AD, has no counterpart in those
// two.
const std::array<const char *, 5> moonrise3 = {
    "#95BC7D", "#C684B0", "#66B2B5", "#A08946", "#8664AD",
};
// The last entry, #2436D3, is the darkest, so a fifth item stands out less on a dark background
// than the first four.
const std::array<const char *, 5> cavalcanti = {
    "#BCC53C", "#C059DE", "#42A572", "#D36045", "#2436D3",
};
// The lowest channel value is 3A hex, the red of #3A7EBF, which is also the darkest entry.
const std::array<const char *, 4> grandbudapest1 = {
    "#3A7EBF",
    "#AFC35D",
    "#BA5FC3",
    "#61C69F",
};
// Lighter than grandbudapest1: the lowest channel value is 6D hex here, against 3A there.
const std::array<const char *, 4> grandbudapest2 = {
    "#74EED9",
    "#DAA86D",
    "#A98FFA",
    "#92FA8E",
};
// The first and last entries are both greens, #7E9941 and #5DA750, so an index that wraps from 5
// to 0 puts two similar colours side by side.
const std::array<const char *, 6> isleofdogs1 = {
    "#7E9941", "#8F358D", "#518375", "#B2825E", "#5646BA", "#5DA750",
};
// One entry shorter than isleofdogs1, so index 5 is out of range here. Index 3, #4E3B71, is the
// darkest.
const std::array<const char *, 5> isleofdogs2 = {
    "#B45CA1", "#498681", "#846E48", "#4E3B71", "#39903E",
};

std::span<const Palette> palettes()
{
    // Static, because the returned span refers to this array and must stay valid after the call.
    // The compiler counts the rows, so adding one needs no number changed. Names have to stay
    // unique: palette() stops at the first match, and a second row of the same name would never be
    // reached through it.
    static const Palette table[] = {
        {"npg", npg},
        {"aaas", aaas},
        {"nejm", nejm},
        {"lancet", lancet},
        {"jama", jama},
        {"jco", jco},
        {"ucscgb", ucscgb},
        {"d3_10", d3_10},
        {"d3_20", d3_20},
        {"d3_20b", d3_20b},
        {"d3_20c", d3_20c},
        {"locuszoom", locuszoom},
        {"igv", igv},
        {"igv_alternating", igv_alternating},
        {"cosmic_hallmarks_dark", cosmic_hallmarks_dark},
        {"cosmic_hallmarks_light", cosmic_hallmarks_light},
        {"cosmic_signature_substitutions", cosmic_signature_substitutions},
        {"uchicago", uchicago},
        {"uchicago_light", uchicago_light},
        {"uchicago_dark", uchicago_dark},
        {"startrek", startrek},
        {"tron", tron},
        {"futurama", futurama},
        {"rickandmorty", rickandmorty},
        {"simpsons", simpsons},
        {"economist", economist},
        {"economist_alternative", economist_alternative},
        {"economist_primary", economist_primary},
        {"starrynight", starrynight},
        {"monalisa", monalisa},
        {"scream", scream},
        {"lastsupper", lastsupper},
        {"afternoon", afternoon},
        {"optometrist", optometrist},
        {"kanagawa", kanagawa},
        {"kanagawa_alternative", kanagawa_alternative},
        {"kiss", kiss},
        {"memory", memory},
        {"lilies", lilies},
        {"antique", antique},
        {"bold", bold},
        {"pastel", pastel},
        {"prism", prism},
        {"safe", safe},
        {"vivid", vivid},
        {"mario", mario},
        {"luigi", luigi},
        {"yoshi", yoshi},
        {"isabelle", isabelle},
        {"tomnook", tomnook},
        {"glasbey", glasbey},
        {"glasbey_bw", glasbey_bw},
        {"glasbey_category10", glasbey_category10},
        {"glasbey_cool", glasbey_cool},
        {"glasbey_dark", glasbey_dark},
        {"glasbey_hv", glasbey_hv},
        {"glasbey_light", glasbey_light},
        {"glasbey_warm", glasbey_warm},
        {"bottlerocket1", bottlerocket1},
        {"bottlerocket2", bottlerocket2},
        {"rushmore1", rushmore1},
        {"rushmore2", rushmore2},
        {"royal1", royal1},
        {"royal2", royal2},
        {"rissou", rissou},
        {"darjeeling1", darjeeling1},
        {"darjeeling2", darjeeling2},
        {"chevalier", chevalier},
        {"fantasticfox", fantasticfox},
        {"moonrise1", moonrise1},
        {"moonrise2", moonrise2},
        {"moonrise3", moonrise3},
        {"cavalcanti", cavalcanti},
        {"grandbudapest1", grandbudapest1},
        {"grandbudapest2", grandbudapest2},
        {"isleofdogs1", isleofdogs1},
        {"isleofdogs2", isleofdogs2},
    };
    return table;
}

// Builds a new list on each call, so a caller may change the result without touching the table.
QStringList palette(const QString &name)
{
    for (const Palette &p : palettes()) {
        // The comparison is exact and case-sensitive: "d3_20" matches at the ninth row, while
        // "D3_20" or "d3" runs through the whole table without a match.
        if (name == QLatin1String(p.name)) {
            QStringList out;
            // Each string is passed on as written, with its letter case, its repeats and any extra
            // digits, so the list is as long as the array.
            for (const char *c : p.colours)
                out << QString::fromLatin1(c);
            return out;
        }
    }
    // No row matched, which also happens for an empty name. Each listed palette has at least two
    // colours, so an empty list always means an unknown name.
    return {};
}

}  // namespace tvn::config::swatchbook
