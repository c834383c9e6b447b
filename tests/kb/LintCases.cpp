/*
 * Holds a table of small projects, each with the findings a check must give, and turns a case into
 * a knowledge base on demand. The table keeps its texts as UTF-8 literals; project() converts them
 * to code page 1251 bytes and adds the entries in order, so the entry numbers in the expected
 * findings are positions in the case's own list. A test builds the project, checks it and compares
 * the result with the expected list.
 */
#include "LintCases.h"

#include "CodePage1251.h"

namespace {

using Kind = LintCheck::Kind;

// Field numbers as GetField takes them, which are also the places of the texts in an entry's
// braces: keys, two context lists, author, replies. No case expects a finding in fields 2 and 3,
// so these have no constant here.
constexpr int kKeys = 0;
constexpr int kList2 = 1;
constexpr int kReplies = 4;

std::string bytes(const char* utf8)
{
    std::string out;
    CodePage1251::fromUtf8(utf8, out);
    return out;
}

} // namespace

// Builds a new knowledge base on each call, so a caller may edit its copy without touching the
// shared table.
CKnowledgeBase LintCase::project() const
{
    CKnowledgeBase kb;
    for (const std::vector<const char*>& texts : entries) {
        KbEntry entry;
        // Each entry must list all five texts, empty ones as "", because the index is not checked
        // against the vector's size.
        for (int k = 0; k < 5; ++k)
            entry.GetField(k) = bytes(texts[static_cast<std::size_t>(k)]);
        kb.AddEntry(entry);
    }
    return kb;
}

// The table is built on the first call and lives until the program ends. LintTest takes the case
// of only empty items by its index 12, so a case put in before it, or a new order, breaks that
// test; add new cases at the end.
const std::vector<LintCase>& lintCases()
{
    // Expected findings are compared as a whole list, so their order counts: by entry, then by
    // field. The message belongs to the first of them; in the second case entry 0 shares "a" with
    // entries 1 and 3, as "|я" and "|Я" are one context. A full copy gives DuplicateEntry alone,
    // but with replies 1, 2, 2 under the same keys, entry 2 copies entry 1 and also repeats the
    // keys of entry 0, hence two findings. A lone "|" is an empty list without an empty item,
    // while "||" is both.
    static const std::vector<LintCase> cases {
        { "a key of another entry with the same context, letter case aside",
            { { "|привет|салют", "", "", "", "|Привет!" }, { "|ПРИВЕТ|хай", "", "", "", "|Хай!" } },
            { { 0, kKeys, Kind::SharedKey }, { 1, kKeys, Kind::SharedKey } }, "ключ «привет» также в записи 1" },
        { "a shared key named with every entry that holds it",
            { { "|a|b", "|я", "", "", "|1" }, { "|a|c", "|я", "", "", "|2" }, { "|x", "", "", "", "|3" },
                { "|A|d", "|Я", "", "", "|4" } },
            { { 0, kKeys, Kind::SharedKey }, { 1, kKeys, Kind::SharedKey }, { 3, kKeys, Kind::SharedKey } },
            "ключ «a» также в записях 1, 3" },
        { "different contexts are not reported",
            { { "|привет|салют", "|я", "", "", "|1" }, { "|привет|хай", "|ты", "", "", "|2" },
                { "|привет|ку", "|я", "|сказал", "", "|3" } },
            {} },
        { "Ё and ё alike", { { "|ёлка|a", "", "|Ёж", "", "|1" }, { "|ЁЛКА|b", "", "|ёж", "", "|2" } },
            { { 0, kKeys, Kind::SharedKey }, { 1, kKeys, Kind::SharedKey } }, "ключ «ёлка» также в записи 1" },
        { "a copy of an entry is one finding on the copy",
            { { "|a|b", "|я", "", "Автор", "|да" }, { "|c", "", "", "", "|нет" },
                { "|a|b", "|я", "", "Автор", "|да" } },
            { { 2, kKeys, Kind::DuplicateEntry } }, "запись целиком повторяет запись 0" },
        { "an entry differing in one byte is no copy", { { "|a", "", "", "", "|да" }, { "|a", "", "", "", "|Да" } },
            { { 1, kKeys, Kind::RepeatedKeys } }, "тот же список ключей, что у записи 0" },
        { "a repeated key list whose copy is elsewhere tells both",
            { { "|a", "", "", "", "|1" }, { "|a", "", "", "", "|2" }, { "|a", "", "", "", "|2" } },
            { { 1, kKeys, Kind::RepeatedKeys }, { 2, kKeys, Kind::DuplicateEntry },
                { 2, kKeys, Kind::RepeatedKeys } } },
        { "a key repeated in its list, letter case aside", { { "|привет|салют|Привет", "", "", "", "|1" } },
            { { 0, kKeys, Kind::RepeatedItem } }, "повторяются элементы «Привет»" },
        { "replies compare exactly; a context list is a phrase whose words may repeat",
            { { "|a", "", "|как|дела|как|дела", "", "|Да|да|Нет" } }, {} },
        { "a reply repeated exactly", { { "|a", "", "", "", "|да|нет|да" } }, { { 0, kReplies, Kind::RepeatedItem } } },
        { "empty items inside a list and at its end", { { "|a||b", "|x|", "", "", "|1" } },
            { { 0, kKeys, Kind::EmptyItem }, { 0, kList2, Kind::EmptyItem } }, "пустой элемент" },
        { "the one empty key and reply of a new entry are no empty items", { { "|", "", "", "", "|" } },
            { { 0, kKeys, Kind::EmptyKeys }, { 0, kReplies, Kind::EmptyReplies } } },
        { "only empty items", { { "||", "", "", "", "|||" } },
            { { 0, kKeys, Kind::EmptyKeys }, { 0, kKeys, Kind::EmptyItem }, { 0, kReplies, Kind::EmptyItem },
                { 0, kReplies, Kind::EmptyReplies } },
            "в списке ключей только пустые элементы" },
        { "blanks at an item's edges, not inside it", { { "| привет|пока", "|я ", "|при вет", "", "|Да\t|Нет" } },
            { { 0, kKeys, Kind::EdgeSpaces }, { 0, kList2, Kind::EdgeSpaces }, { 0, kReplies, Kind::EdgeSpaces } },
            "пробелы по краям элементов « привет»" },
        { "a no-break space at an edge", { { "|привет\u00A0", "", "", "", "|1" } },
            { { 0, kKeys, Kind::EdgeSpaces } } },
        { "the placeholder written otherwise",
            { { "|a", "", "", "", "|Привет, _name_!" }, { "|b", "", "", "", "|Пока, _NAME" },
                { "|c", "", "", "", "|Эй, NAME_" }, { "|d", "", "", "", "|Хай, _N\u0410\u041C\u0415_" } },
            { { 0, kReplies, Kind::Placeholder }, { 1, kReplies, Kind::Placeholder },
                { 2, kReplies, Kind::Placeholder }, { 3, kReplies, Kind::Placeholder } },
            "«_name_» вместо «_NAME_»" },
        { "the placeholder written right, _ИМЯ_ and the word name are not reported",
            { { "|a", "", "", "", "|Привет, _NAME_!|_ИМЯ_, привет|my name is|NAME" } }, {} },
        { "an entry without replies", { { "|a", "", "", "", "|1" }, { "|b", "", "", "", "" } },
            { { 1, kReplies, Kind::EmptyReplies } }, "нет ни одного ответа" },
        { "an empty key list", { { "", "", "", "", "|1" }, { "|b", "", "", "", "|2" } },
            { { 0, kKeys, Kind::EmptyKeys } }, "пустой список ключей" },
        { "a new project's entry has nothing to look at",
            { { "|привет|салют|здорово|здраствуйте|здрасте|hello|hi|здарова|прив|ghbdtn|приветы", "|я|сказал",
                "|привет|как|дела|как|дела|а|у|меня|плохо", "Тормил Фаско",
                "|Здрасте...|Ну здр@вствуй, здравствуй...|Привет тебе, _NAME_!|День добрый!|Привет!|С@лют!|Зд@рова, "
                "_NAME_!" } },
            {} },
    };
    return cases;
}
