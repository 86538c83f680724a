// The Search and Ignore pages.
#include "ui/SearchPages.h"

#include "config/SettingsCatalogue.h"

#include <windows.h>

#include <shobjidl.h>

#include <utility>

namespace kw::ui {

// Creates the Search page controls and keeps a pointer to each. FormToControls, ControlsToForm,
// ApplyShown and the other members assume Build and BuildIgnore have both run. The numbers passed
// to FB are tags: the lists sort their children by them.
void TSearchPages::Build(TPage& Search) {
    AddPage(Search);
    TTheme& theme = FB.Theme;
    TVList& v = Search.Content;
    lblAdminTip = &FB.Tip(v, 5,
                          u"Tip: The program is running without administrator rights, so some folders and "
                          u"registry keys cannot be searched. To search everything, start the program with "
                          u"Right Click > Run As Administrator.",
                          "Kwensa.tip-admin");
    lblSearchFor = &FB.Heading(v, 10, u"Search for", "Kwensa.caption-search-for");
    // Back to every kind, and the path boxes follow.
    lblSearchFor->OnClick = [this] {
        for (TCheckBox* c : {chkFiles, chkFolders, chkKeys, chkEntries})
            c->SetChecked(true);
        // Every hook is called without a check, so KindsChanged, IgnoreBoxesChanged,
        // RestoreSources and RestoreExcludes must all be set.
        FHooks.KindsChanged();
    };
    THList& kinds = FB.Row(v, 11);
    chkFiles = &FB.Check(kinds, 1, u"Files", "Kwensa.search-files");
    chkFolders = &FB.Check(kinds, 2, u"Folders", "Kwensa.search-folders");
    chkKeys = &FB.Check(kinds, 3, u"Registry keys", "Kwensa.search-keys");
    chkEntries = &FB.Check(kinds, 4, u"Registry entries", "Kwensa.search-entries");
    // The tags by which a modified click keeps one kind alone.
    const std::pair<TCheckBox*, int> kindTags[] = {
        {chkFolders, 1}, {chkFiles, 2}, {chkKeys, 3}, {chkEntries, 4}};
    for (const auto& [box, tag] : kindTags)
        box->OnClick = [this, box = box, tag = tag] { KindReleased(*box, tag); };

    FB.Heading(v, 20, u"Search terms", "Kwensa.caption-search-terms");
    lblSearchTip =
        &FB.Tip(v, 21,
                u"Tip: You can enter multiple search terms, one per line. Use * and ? as wildcards "
                u"(for example *.zip), or write a regular expression between slashes (for example "
                u"/report.*2024/).",
                "Kwensa.tip-search");
    // Tag 22 puts the term box after its tip (21) and before the logic heading (30).
    memSearch = &FB.Memo(v, 22);

    lblLogicCaption = &FB.Heading(v, 30, u"Search logic", "Kwensa.caption-search-logic");
    hlistLogic = &FB.Row(v, 31);
    rdLogicOr = &FB.Radio(*hlistLogic, 1, 1, u"OR: any term matches", "Kwensa.search-logic-or");
    rdLogicAnd = &FB.Radio(*hlistLogic, 2, 1, u"AND: all terms match", "Kwensa.search-logic-and");
    chkProximity = &FB.Check(*hlistLogic, 3, u"Proximity search, at most this many words apart:",
                             "Kwensa.search-proximity");
    edtProximity = &FB.Edit(*hlistLogic, 4, 50);
    chkProximity->OnClick = [this] { FHooks.KindsChanged(); };
    lblOrTip =
        &FB.Tip(v, 32,
                u"In this search logic mode, an item is considered a match if it is matching any of the "
                u"given search terms.",
                "Kwensa.search-logic-or-tip");
    lblAndTip =
        &FB.Tip(v, 33,
                u"In this search logic mode, an item is considered a match only if it is matching all "
                u"of the given search terms.",
                "Kwensa.search-logic-and-tip");
    lblAndProximityTip =
        &FB.Tip(v, 34,
                u"Tip: With proximity search on, an item is considered a match only if it "
                u"contains all of the given search terms with at most the chosen number of words "
                u"between them.",
                "Kwensa.search-logic-and-proximity");

    // Each option group is its own section, so ApplyShown can hide it with one call.
    TVList& sources = FB.Section(v, 40);
    sectSources = &sources;
    TLabel& srcCap =
        FB.Heading(sources, 1, u"Search in these folders and registry keys", "Kwensa.caption-sources");
    // Clicking the heading opens the same folder dialog as the button below it.
    srcCap.OnClick = [this] { BrowseFolder(*memSources); };
    memSources = &FB.Memo(sources, 2);
    THList& srcButtons = FB.Row(sources, 3);
    TGlyphButton& browse = FB.Button(srcButtons, 1, u"Add a folder...", "Kwensa.button-add-folder");
    browse.OnClick = [this] { BrowseFolder(*memSources); };
    btnRestoreSources =
        &FB.Button(srcButtons, 2, u"Restore default paths", "Kwensa.button-restore-search-paths");
    btnRestoreSources->OnClick = [this] { FHooks.RestoreSources(); };

    TVList& natural = FB.Section(v, 50);
    sectNatural = &natural;
    FB.Heading(natural, 1, u"Natural search", "Kwensa.caption-natural");
    chkIgnoreSpecialChars =
        &FB.Check(natural, 2, u"Ignore special characters between words", "Kwensa.natural-chars");
    lblNaturalCharsTip = &FB.Tip(natural, 3,
                                 u"Tip: A search term \"cute cat\" will now also match a filename such as "
                                 u"\"cute-cat\" or \"cute_cat\"",
                                 "Kwensa.natural-search-special-chars-tip");
    chkIgnoreAccents = &FB.Check(natural, 4, u"Ignore accent characters", "Kwensa.natural-accents");
    lblNaturalAccentsTip =
        &FB.Tip(natural, 5, u"Tip: A search term \"Cafe\" will now also match a filename such as \"Café\"",
                "Kwensa.natural-search-accent-chars-tip");
    chkLemmatize = &FB.Check(natural, 6, u"Ignore derived words and conjugations", "Kwensa.natural-derived");
    lblNaturalDerivedTip =
        &FB.Tip(natural, 7, u"Tip: A search term \"run\" will now also match a filename such as \"running\"",
                "Kwensa.natural-search-lemmatize-tip");
    for (TCheckBox* c : {chkIgnoreSpecialChars, chkIgnoreAccents, chkLemmatize})
        c->OnClick = [this] { FHooks.KindsChanged(); };

    TVList& files = FB.Section(v, 60);
    sectFiles = &files;
    FB.Heading(files, 1, u"File options", "Kwensa.caption-file-options");
    chkSearchByFilename = &FB.Check(files, 2, u"Search in file names", "Kwensa.files-by-name");
    chkMetaData =
        &FB.Check(files, 3, u"Search in file properties (title, author, camera...)", "Kwensa.files-metadata");
    THList& depth = FB.Row(files, 4);
    // The depth label joins a label column and is kept on one line. Word wrap is off and its width
    // is fixed at theme.S(170).
    TLabel& depthLbl = FB.RowLabel(depth, 1);
    FB.BeginLabelColumn();
    FB.AddToLabelColumn(depthLbl);
    depthLbl.WordWrap = false;
    depthLbl.SetText(u"Maximum folder depth:", "Kwensa.files-depth");
    depthLbl.SetBounds(0, 0, theme.S(170), theme.S(20));
    edtSourceDepth = &FB.Edit(depth, 2, 60);
    chkFileSearchBySize = &FB.Check(files, 5, u"Filter by file size", "Kwensa.files-by-size");
    hlistSize = &FB.Row(files, 6);
    rdSizeSmaller = &FB.Radio(*hlistSize, 1, 2, u"Smaller than", "Kwensa.files-size-smaller");
    rdSizeLarger = &FB.Radio(*hlistSize, 2, 2, u"Larger than", "Kwensa.files-size-larger");
    rdSizeEqual = &FB.Radio(*hlistSize, 3, 2, u"Equal to", "Kwensa.files-size-equal");
    edtFileSize = &FB.Edit(*hlistSize, 4, 110);
    chkFileExt = &FB.Check(files, 7, u"Only these file extensions:", "Kwensa.files-by-ext");
    edtFileExt = &FB.Edit(files, 8, 300);
    chkSearchByContent = &FB.Check(files, 9, u"Search file contents", "Kwensa.files-by-content");
    // Archives, then documents, then the rest. A row or box that shares its neighbour's tag is laid
    // out after it (the lists sort by tag and keep the order of creation among equals).
    hlistContent1 = &FB.Row(files, 10);
    chkContentZip = &FB.Check(*hlistContent1, 1, u"ZIP archives", "Kwensa.content-zip");
    chkContentRar = &FB.Check(*hlistContent1, 2, u"RAR archives", "Kwensa.content-rar");
    chkContent7z = &FB.Check(*hlistContent1, 2, u"7z archives", "Kwensa.content-7z");
    hlistContentDocs = &FB.Row(files, 10);
    chkContentDoc =
        &FB.Check(*hlistContentDocs, 1, u"Office (.doc, .docx, .xlsx, .pptx, .rtf)", "Kwensa.content-doc");
    chkContentOdt =
        &FB.Check(*hlistContentDocs, 2, u"OpenDocument (.odt, .ods, .odp, .odg)", "Kwensa.content-odt");
    hlistContent2 = &FB.Row(files, 11);
    chkContentPdf = &FB.Check(*hlistContent2, 1, u"PDF", "Kwensa.content-pdf");
    chkContentEpub = &FB.Check(*hlistContent2, 2, u"EPUB", "Kwensa.content-epub");
    chkContentMail = &FB.Check(*hlistContent2, 2, u"E-mail (.eml)", "Kwensa.content-mail");
    chkContentTxt = &FB.Check(*hlistContent2, 3, u"Text files", "Kwensa.content-txt");
    lblZipHint =
        &FB.Tip(files, 12, u"Archives are searched by the names inside them, documents by their text.",
                "Kwensa.search-zipdoc-hint");
    lblTextExts = &FB.Ctl<TLabel>(files, 13);
    lblTextExts->SetText(u"Text file extensions:", "Kwensa.content-txt-exts");
    edtTextFileExts = &FB.Edit(files, 14, 300);

    TVList& entries = FB.Section(v, 70);
    sectEntries = &entries;
    FB.Heading(entries, 1, u"Registry entry options", "Kwensa.caption-entry-options");
    chkEntryName = &FB.Check(entries, 2, u"Search in entry names", "Kwensa.entries-name");
    chkEntryValue = &FB.Check(entries, 3, u"Search in entry data", "Kwensa.entries-value");
    chkEntryType = &FB.Check(entries, 4, u"Only these data types:", "Kwensa.entries-type");
    hlistTypes1 = &FB.Row(entries, 5);
    hlistTypes2 = &FB.Row(entries, 6);
    // The names follow the order of the form's eight entry-type flags. EntryTypeReleased,
    // ControlsToForm and FormToControls map index i of chkTypes to the same flag.
    static constexpr const char16_t* typeNames[8] = {u"REG_SZ",    u"REG_EXPAND_SZ", u"REG_MULTI_SZ",
                                                     u"REG_DWORD", u"REG_QWORD",     u"REG_BINARY",
                                                     u"REG_LINK",  u"REG_NONE"};
    for (int i = 0; i < 8; ++i) {
        // The first four boxes go in the first row with tags 0 to 3, the rest in the second with
        // tags 4 to 7.
        chkTypes[static_cast<std::size_t>(i)] = &FB.Ctl<TCheckBox>(i < 4 ? *hlistTypes1 : *hlistTypes2, i);
        chkTypes[static_cast<std::size_t>(i)]->SetRawText(typeNames[i]);
    }
    // Paired by index with typeNames, these are what SelectOnlyEntryType receives; for example,
    // REG_QWORD at index 4 passes 21.
    static constexpr int typeTags[8] = {1, 2, 3, 20, 21, 4, 23, 24};
    for (std::size_t i = 0; i < 8; ++i)
        chkTypes[i]->OnClick = [this, i] { EntryTypeReleased(*chkTypes[i], typeTags[i]); };
}

// Builds the Ignore page. Its two boxes report each edit first to the builder's optional Changed
// and then to IgnoreBoxesChanged.
void TSearchPages::BuildIgnore(TPage& Ignore) {
    AddPage(Ignore);
    TVList& v = Ignore.Content;
    FB.Heading(v, 1, u"Ignore results that contain", "Kwensa.caption-ignore");
    lblIgnoreTip =
        &FB.Tip(v, 2,
                u"Tip: You can enter multiple search terms, one per line. If an item matches any of "
                u"these search terms, it will be ignored from the search.<br><br>For example, adding "
                u"\"Windows\" here will make the search to skip any data containing that word. Also "
                u"supports Regular Expressions and wildcards.",
                "Kwensa.tip-ignore");
    memIgnore = &FB.Memo(v, 3);
    memIgnore->OnChange = [this] {
        if (FB.Changed) FB.Changed();
        FHooks.IgnoreBoxesChanged();
    };
    TLabel& ex =
        FB.Heading(v, 4, u"Do not search in these folders and registry keys", "Kwensa.caption-exclude");
    // As on the Search page, the heading click adds a folder to the box below it.
    ex.OnClick = [this] { BrowseFolder(*memExclude); };
    memExclude = &FB.Memo(v, 5);
    memExclude->OnChange = [this] {
        if (FB.Changed) FB.Changed();
        FHooks.IgnoreBoxesChanged();
    };
    THList& buttons = FB.Row(v, 6);
    TGlyphButton& browse = FB.Button(buttons, 1, u"Add a folder...", "Kwensa.button-add-folder");
    browse.OnClick = [this] { BrowseFolder(*memExclude); };
    btnRestoreExcludes =
        &FB.Button(buttons, 2, u"Restore default values", "Kwensa.button-restore-default-values");
    btnRestoreExcludes->OnClick = [this] { FHooks.RestoreExcludes(); };
}

// A plain release only reports KindsChanged. A modified one lets SelectOnlyKind set the kinds on a
// scratch, default-built form and copies just its four kind flags to the boxes. Every other
// control is left as it was.
void TSearchPages::KindReleased(TCheckBox& Box, int Tag) {
    if (Box.ReleaseModified()) {
        TSearchForm f;
        SelectOnlyKind(f, Tag);
        chkFolders->SetChecked(f.chkFolders);
        chkFiles->SetChecked(f.chkFiles);
        chkKeys->SetChecked(f.chkKeys);
        chkEntries->SetChecked(f.chkEntries);
    }
    FHooks.KindsChanged();
}

// Unlike KindReleased, this reports nothing to the hooks, whether the release was plain or
// modified.
void TSearchPages::EntryTypeReleased(TCheckBox& Box, int Tag) {
    if (!Box.ReleaseModified()) return;
    TSearchForm f;
    SelectOnlyEntryType(f, Tag);
    const bool types[8] = {f.chkEntryTypeRegStr, f.chkEntryTypeRegSez, f.chkEntryTypeRegSmz,
                           f.chkEntryTypeRegDwr, f.chkEntryTypeRegQwr, f.chkEntryTypeRegBin,
                           f.chkEntryTypeRegLnk, f.chkEntryTypeRegNon};
    for (std::size_t i = 0; i < 8; ++i)
        chkTypes[i]->SetChecked(types[i]);
}

void TSearchPages::PathsToControls(const TSearchForm& F) {
    // Set only on a change: each set moves the caret and redraws the box.
    if (memSources->Lines() != F.memSources) memSources->SetLines(F.memSources);
    if (memExclude->Lines() != F.memExclude) memExclude->SetLines(F.memExclude);
}

// Shows the shell folder picker. If the dialog object cannot be created, for example when COM is
// not initialised on this thread, nothing happens. A picked folder gets a trailing backslash, so
// C:\Data becomes C:\Data\. It is appended only if GetFileAttributesW finds it.
void TSearchPages::BrowseFolder(TEditBox& Target) {
    IFileOpenDialog* dlg = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dlg))))
        return;
    DWORD opts = 0;
    dlg->GetOptions(&opts);
    dlg->SetOptions(opts | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    if (SUCCEEDED(dlg->Show(static_cast<HWND>(FHooks.Owner())))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dlg->GetResult(&item))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                // The text is copied before CoTaskMemFree releases the shell's buffer.
                std::wstring p(path);
                ::CoTaskMemFree(path);
                if (!p.empty() && p.back() != L'\\') p += L'\\';
                // The wchar_t-to-char16_t copy goes element by element; both are 16 bits on
                // Windows.
                if (::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES)
                    Target.AppendLine(std::u16string(p.begin(), p.end()));
            }
            item->Release();
        }
    }
    dlg->Release();
}

// Besides the values, LogicShown and ProximityShown record whether the logic row and the proximity
// box were visible. rdLogicAnd is not read: AND is stored as rdLogicOr being false.
void TSearchPages::ControlsToForm(TSearchForm& F) const {
    F.memSearch = memSearch->Lines();
    F.memIgnore = memIgnore->Lines();
    F.memSources = memSources->Lines();
    F.memExclude = memExclude->Lines();
    F.chkFiles = chkFiles->Checked();
    F.chkFolders = chkFolders->Checked();
    F.chkKeys = chkKeys->Checked();
    F.chkEntries = chkEntries->Checked();
    F.chkEntryName = chkEntryName->Checked();
    F.chkEntryValue = chkEntryValue->Checked();
    F.chkEntryType = chkEntryType->Checked();
    bool* types[8] = {&F.chkEntryTypeRegStr, &F.chkEntryTypeRegSez, &F.chkEntryTypeRegSmz,
                      &F.chkEntryTypeRegDwr, &F.chkEntryTypeRegQwr, &F.chkEntryTypeRegBin,
                      &F.chkEntryTypeRegLnk, &F.chkEntryTypeRegNon};
    for (std::size_t i = 0; i < 8; ++i)
        *types[i] = chkTypes[i]->Checked();
    F.LogicShown = hlistLogic->Visible();
    F.rdLogicOr = rdLogicOr->Checked();
    F.ProximityShown = chkProximity->Visible();
    F.chkProximity = chkProximity->Checked();
    F.edtProximity = edtProximity->Value();
    F.chkIgnoreSpecialChars = chkIgnoreSpecialChars->Checked();
    F.chkIgnoreAccents = chkIgnoreAccents->Checked();
    F.chkLemmatize = chkLemmatize->Checked();
    F.chkMetaData = chkMetaData->Checked();
    F.chkSearchByFilename = chkSearchByFilename->Checked();
    F.edtSourceDepth = edtSourceDepth->Value();
    F.chkFileSearchBySize = chkFileSearchBySize->Checked();
    // Larger is tested first, then Equal; with neither checked, the form gets scSmaller.
    F.rdFileSearchBySize = rdSizeLarger->Checked() ? scLarger : rdSizeEqual->Checked() ? scEqual : scSmaller;
    F.edtFileSize = edtFileSize->Value();
    F.chkFileExt = chkFileExt->Checked();
    F.edtFileExt = edtFileExt->Value();
    F.chkSearchByContent = chkSearchByContent->Checked();
    F.chkContentZip = chkContentZip->Checked();
    F.chkContentRar = chkContentRar->Checked();
    F.chkContent7z = chkContent7z->Checked();
    F.chkContentDoc = chkContentDoc->Checked();
    F.chkContentOdt = chkContentOdt->Checked();
    F.chkContentPdf = chkContentPdf->Checked();
    F.chkContentEpub = chkContentEpub->Checked();
    F.chkContentMail = chkContentMail->Checked();
    F.chkContentTxt = chkContentTxt->Checked();
    F.edtTextFileExts = edtTextFileExts->Value();
}

// Every control is written, unlike in PathsToControls, so each edit box's caret moves. For the
// logic and size radios, only the chosen one is set checked.
void TSearchPages::FormToControls(const TSearchForm& F) {
    memSearch->SetLines(F.memSearch);
    memIgnore->SetLines(F.memIgnore);
    memSources->SetLines(F.memSources);
    memExclude->SetLines(F.memExclude);
    chkFiles->SetChecked(F.chkFiles);
    chkFolders->SetChecked(F.chkFolders);
    chkKeys->SetChecked(F.chkKeys);
    chkEntries->SetChecked(F.chkEntries);
    chkEntryName->SetChecked(F.chkEntryName);
    chkEntryValue->SetChecked(F.chkEntryValue);
    chkEntryType->SetChecked(F.chkEntryType);
    const bool types[8] = {F.chkEntryTypeRegStr, F.chkEntryTypeRegSez, F.chkEntryTypeRegSmz,
                           F.chkEntryTypeRegDwr, F.chkEntryTypeRegQwr, F.chkEntryTypeRegBin,
                           F.chkEntryTypeRegLnk, F.chkEntryTypeRegNon};
    for (std::size_t i = 0; i < 8; ++i)
        chkTypes[i]->SetChecked(types[i]);
    (F.rdLogicOr ? rdLogicOr : rdLogicAnd)->SetChecked(true);
    chkProximity->SetChecked(F.chkProximity);
    edtProximity->SetValue(F.edtProximity);
    chkIgnoreSpecialChars->SetChecked(F.chkIgnoreSpecialChars);
    chkIgnoreAccents->SetChecked(F.chkIgnoreAccents);
    chkLemmatize->SetChecked(F.chkLemmatize);
    chkMetaData->SetChecked(F.chkMetaData);
    chkSearchByFilename->SetChecked(F.chkSearchByFilename);
    edtSourceDepth->SetValue(F.edtSourceDepth);
    chkFileSearchBySize->SetChecked(F.chkFileSearchBySize);
    (F.rdFileSearchBySize == scLarger  ? rdSizeLarger
     : F.rdFileSearchBySize == scEqual ? rdSizeEqual
                                       : rdSizeSmaller)
        ->SetChecked(true);
    edtFileSize->SetValue(F.edtFileSize);
    chkFileExt->SetChecked(F.chkFileExt);
    edtFileExt->SetValue(F.edtFileExt);
    chkSearchByContent->SetChecked(F.chkSearchByContent);
    chkContentZip->SetChecked(F.chkContentZip);
    chkContentRar->SetChecked(F.chkContentRar);
    chkContent7z->SetChecked(F.chkContent7z);
    chkContentDoc->SetChecked(F.chkContentDoc);
    chkContentOdt->SetChecked(F.chkContentOdt);
    chkContentPdf->SetChecked(F.chkContentPdf);
    chkContentEpub->SetChecked(F.chkContentEpub);
    chkContentMail->SetChecked(F.chkContentMail);
    chkContentTxt->SetChecked(F.chkContentTxt);
    edtTextFileExts->SetValue(F.edtTextFileExts);
}

// One flag can drive several controls. ContentRows covers all three content rows and TypeRows both
// type rows. Tips covers the tips on both pages, so BuildIgnore must have run too.
void TSearchPages::ApplyShown(const TShownParts& S) {
    sectSources->SetVisible(S.Sources);
    sectNatural->SetVisible(S.Natural);
    lblLogicCaption->SetVisible(S.Logic);
    hlistLogic->SetVisible(S.Logic);
    chkProximity->SetVisible(S.Proximity);
    edtProximity->SetVisible(S.ProximityBox);
    lblOrTip->SetVisible(S.OrTip);
    lblAndTip->SetVisible(S.AndTip);
    lblAndProximityTip->SetVisible(S.AndProximityTip);
    lblNaturalCharsTip->SetVisible(S.NaturalCharsTip);
    lblNaturalAccentsTip->SetVisible(S.NaturalAccentsTip);
    lblNaturalDerivedTip->SetVisible(S.NaturalDerivedTip);
    lblAdminTip->SetVisible(S.AdminTip);
    lblSearchTip->SetVisible(S.Tips);
    lblIgnoreTip->SetVisible(S.Tips);
    btnRestoreSources->SetVisible(S.RestoreSources);
    btnRestoreExcludes->SetVisible(S.RestoreExcludes);
    sectFiles->SetVisible(S.FileOptions);
    sectEntries->SetVisible(S.EntryOptions);
    hlistSize->SetVisible(S.SizeRow);
    edtFileExt->SetVisible(S.ExtBox);
    hlistContent1->SetVisible(S.ContentRows);
    hlistContentDocs->SetVisible(S.ContentRows);
    hlistContent2->SetVisible(S.ContentRows);
    lblZipHint->SetVisible(S.ZipHint);
    lblTextExts->SetVisible(S.TextExts);
    edtTextFileExts->SetVisible(S.TextExts);
    hlistTypes1->SetVisible(S.TypeRows);
    hlistTypes2->SetVisible(S.TypeRows);
}

// The term and path boxes on both pages take the same height.
void TSearchPages::SetBoxHeight(int Height) {
    for (TEditBox* m : {memSearch, memSources, memIgnore, memExclude})
        m->SetHeight(Height);
}

// Only the term boxes are emptied; paths and options keep their values.
void TSearchPages::ClearTerms() {
    memSearch->SetValue(u"");
    memIgnore->SetValue(u"");
}

bool TSearchPages::AllKinds() const {
    return chkFiles->Checked() && chkFolders->Checked() && chkKeys->Checked() && chkEntries->Checked();
}

// A null Focus matches no box. Lines holding only spaces and tabs are dropped, and "  *.zip\t"
// becomes "*.zip". SetLines runs even when nothing changed.
void TSearchPages::TidyFocusedBox(void* Focus) {
    for (TEditBox* m : {memSearch, memIgnore, memSources, memExclude})
        if (Focus && Focus == m->EditHandle()) {
            std::vector<std::u16string> lines;
            for (auto& l : m->Lines()) {
                // Whenever a is found, z is too and z is at least a, so the substring length z - a
                // + 1 is at least 1.
                std::size_t a = l.find_first_not_of(u" \t"), z = l.find_last_not_of(u" \t");
                if (a != std::u16string::npos) lines.push_back(l.substr(a, z - a + 1));
            }
            m->SetLines(lines);
        }
}

} // namespace kw::ui
