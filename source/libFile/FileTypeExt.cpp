// The extension tables and predicates (see FileTypeExt.h).
#include "FileTypeExt.h"

#include <QSet>
#include <QStringList>

namespace {

// Lower-cased, one leading point dropped.
QString Normalize(const QString& ext) {
    QString key = ext.toLower();
    // One point goes and no more: ".DOCX" becomes "docx", but "..doc" becomes ".doc", which none
    // of the undotted tables holds.
    if (key.startsWith('.')) {
        key.remove(0, 1);
    }
    return key;
}

// One leading point dropped, case kept.
QString DropPoint(const QString& ext) {
    // Callers that compare this result with lower-case prefixes miss upper-case input: ".HTM"
    // gives "HTM", not "htm".
    return ext.startsWith('.') ? ext.mid(1) : ext;
}

// Shared test of the Word, sheet and slide predicates: an exact table member passes, and so does a
// short key with the family's prefix. A lone "." normalizes to an empty key, which fails both
// halves.
bool InTableOrPrefix(const QString& ext, const QSet<QString>& table, const char* prefix) {
    if (ext.isEmpty()) {
        return false;
    }
    const QString key = Normalize(ext);
    // The length is taken after the point is gone. With a three-letter prefix, the bound of 4
    // leaves room for one more character: "xlsz" passes by prefix, "xlsxx" has 5 and fails. Longer
    // members of a family must therefore stand in the table.
    return table.contains(key) || (key.startsWith(prefix) && key.size() <= 4);
}

// The source-code extensions, as one text joined by "|".
const char kCodeExts[] =
    ".abap|.asc|.ash|.ampl|.mod|.g4|.apib|.apl|.dyalog|.asp|.asax|.ascx|.ashx|.asmx|.aspx|"
    ".axd|.dats|.hats|.sats|.as|.adb|.ada|.ads|.agda|.als|.apacheconf|.vhost|.cls|"
    ".applescript|.scpt|.arc|.ino|.asciidoc|.adoc|.aj|.asm|.a51|.inc|.nasm|.aug|.ahk|.ahkl|"
    ".au3|.awk|.auk|.gawk|.mawk|.nawk|.bat|.cmd|.befunge|.bison|.bb|.decls|.bmx|.bsv|.boo|.b|"
    ".bf|.brs|.bro|.c|.cats|.h|.idc|.w|.cs|.cake|.cshtml|.csx|.cpp|.c++|.cc|.cp|.cxx|.h++|"
    ".hh|.hpp|.hxx|.inl|.ipp|.tcc|.tpp|.c-objdump|.chs|.clp|.cmake|.cmake.in|.cob|.cbl|.ccp|"
    ".cobol|.cpy|.css|.csv|.capnp|.mss|.ceylon|.chpl|.ch|.ck|.cirru|.clw|.icl|.dcl|.click|"
    ".clj|.boot|.cl2|.cljc|.cljs|.cljs.hl|.cljscm|.cljx|.hic|.coffee|._coffee|.cjsx|.cson|"
    ".iced|.cfm|.cfml|.cfc|.lisp|.asd|.cl|.l|.lsp|.ny|.podsl|.sexp|.cps|.coq|.v|.cppobjdump|"
    ".c++-objdump|.c++objdump|.cpp-objdump|.cxx-objdump|.creole|.cr|.feature|.cu|.cuh|.cy|"
    ".pyx|.pxd|.pxi|.d|.di|.d-objdump|.com|.dm|.zone|.arpa|.darcspatch|.dpatch|.dart|.diff|"
    ".patch|.dockerfile|.djs|.dylan|.dyl|.intr|.lid|.ecl|.eclxml|.sch|.brd|.epj|.e|.ex|.exs|"
    ".elm|.el|.emacs|.emacs.desktop|.em|.emberscript|.erl|.es|.escript|.hrl|.xrl|.yrl|.fs|"
    ".fsi|.fsx|.fx|.flux|.f90|.f|.f03|.f08|.f77|.f95|.for|.fpp|.factor|.fy|.fancypack|.fan|"
    ".eam.fs|.fth|.4th|.forth|.fr|.frt|.ftl|.g|.gco|.gcode|.gms|.gap|.gd|.gi|.tst|.s|.ms|"
    ".glsl|.fp|.frag|.frg|.fsh|.fshader|.geo|.geom|.glslv|.gshader|.shader|.vert|.vrx|.vsh|"
    ".vshader|.gml|.kid|.ebuild|.eclass|.po|.pot|.glf|.gp|.gnu|.gnuplot|.plot|.plt|.go|.golo|"
    ".gs|.gst|.gsx|.vark|.grace|.gradle|.gf|.graphql|.dot|.gv|.man|.1|.1in|.1m|.1x|.3m|.3qt|"
    ".3x|.me|.n|.rno|.roff|.groovy|.grt|.gtpl|.gvy|.gsp|.hcl|.tf|.hlsl|.fxh|.hlsli|.hl|.st|"
    ".xht|.xhtml|.mustache|.jinja|.eex|.erb|.erb.deface|.phtml|.http|.php|.haml|.haml.deface|"
    ".handlebars|.hbs|.hb|.hs|.hsc|.hx|.hxsl|.hy|.pro|.dlm|.ipf|.ini|.cfg|.prefs|.properties|"
    ".irclog|.weechatlog|.idr|.lidr|.ni|.i7x|.iss|.io|.ik|.thy|.ijs|.flex|.jflex|.json|"
    ".geojson|.lock|.topojson|.json5|.jsonld|.jq|.jsx|.jade|.j|.java|.jsp|.js|._js|.bones|"
    ".es6|.jake|.jsb|.jscad|.jsfl|.jsm|.jss|.njs|.pac|.sjs|.ssjs|.sublime-build|"
    ".sublime-commands|.sublime-completions|.sublime-keymap|.sublime-macro|.sublime-menu|"
    ".sublime-mousemap|.sublime-project|.sublime-settings|.sublime-theme|.sublime-workspace|"
    ".sublime_metrics|.sublime_session|.xsjs|.xsjslib|.jl|.ipynb|.krl|.kicad_pcb|.kit|.kt|"
    ".ktm|.kts|.lfe|.ll|.lol|.lsl|.lslp|.lvproj|.lasso|.las|.lasso8|.lasso9|.ldml|.latte|"
    ".lean|.hlean|.less|.lex|.ly|.ily|.m|.ld|.lds|.liquid|.lagda|.litcoffee|.lhs|.ls|._ls|"
    ".xm|.x|.xi|.lgt|.logtalk|.lookml|.lua|.fcgi|.nse|.pd_lua|.rbxs|.wlua|.mumps|.m4|.mcr|"
    ".mtml|.muf|.mak|.mk|.mkfile|.mako|.mao|.md|.markdown|.mkd|.mkdn|.mkdown|.ron|.mask|"
    ".mathematica|.cdf|.ma|.mt|.nb|.nbp|.wl|.wlt|.matlab|.maxpat|.maxhelp|.maxproj|.mxt|.pat|"
    ".mediawiki|.wiki|.moo|.metal|.minid|.druby|.duby|.mir|.mirah|.mo|.mms|.mmk|.monkey|"
    ".moon|.myt|.ncl|.nl|.nsi|.nsh|.axs|.axi|.axs.erb|.axi.erb|.nlogo|.nginxconf|.nim|"
    ".nimrod|.ninja|.nit|.nix|.nu|.numpy|.numpyw|.numsc|.ml|.eliom|.eliomi|.ml4|.mli|.mll|"
    ".mly|.objdump|.mm|.sj|.omgrofl|.opa|.opal|.opencl|.p|.scad|.org|.ox|.oxh|.oxo|.oxygene|"
    ".oz|.pwn|.aw|.php3|.php4|.php5|.phps|.phpt|.pls|.pck|.pkb|.pks|.plb|.plsql|.sql|.pov|"
    ".pan|.psc|.parrot|.pasm|.pir|.pas|.dfm|.dpr|.lpr|.pp|.pl|.al|.cgi|.perl|.ph|.plx|.pm|"
    ".pod|.psgi|.t|.6pl|.6pm|.nqp|.p6|.p6l|.p6m|.pl6|.pm6|.pkl|.pig|.pike|.pmod|.pogo|.pony|"
    ".ps|.eps|.ps1|.psd1|.psm1|.pde|.prolog|.yap|.spin|.proto|.pub|.pd|.pb|.pbi|.purs|.py|"
    ".bzl|.gyp|.lmi|.pyde|.pyp|.pyt|.pyw|.rpy|.tac|.wsgi|.xpy|.pytb|.qml|.qbs|.pri|.r|.rd|"
    ".rsx|.raml|.rdoc|.rbbas|.rbfrm|.rbmnu|.rbres|.rbtbar|.rbuistate|.rhtml|.rmd|.rkt|.rktd|"
    ".rktl|.scrbl|.rl|.raw|.reb|.r2|.r3|.rebol|.red|.reds|.cw|.rs|.rsh|.robot|.rg|.rb|"
    ".builder|.gemspec|.god|.irbrc|.jbuilder|.mspec|.pluginspec|.podspec|.rabl|.rake|.rbuild|"
    ".rbw|.rbx|.ru|.ruby|.thor|.watchr|.rs.in|.sas|.scss|.smt2|.smt|.sparql|.rq|.sqf|.hqf|"
    ".cql|.ddl|.prc|.tab|.udf|.viw|.db2|.ston|.sage|.sagews|.sls|.sass|.scala|.sbt|.sc|"
    ".scaml|.scm|.sld|.sps|.ss|.sci|.sce|.self|.sh|.bash|.bats|.command|.ksh|.sh.in|.tmux|"
    ".tool|.zsh|.sh-session|.shen|.sl|.slim|.smali|.tpl|.sp|.sma|.nut|.stan|.fun|.sig|.sml|"
    ".do|.ado|.doh|.ihlp|.mata|.matah|.sthlp|.styl|.scd|.swift|.sv|.svh|.vh|.toml|.txl|.tcl|"
    ".adp|.tm|.tcsh|.csh|.tex|.aux|.bbx|.bib|.cbx|.dtx|.ins|.lbx|.ltx|.mkii|.mkiv|.mkvi|.sty|"
    ".toc|.tea|.no|.textile|.thrift|.tu|.ttl|.twig|.ts|.tsx|.upc|.anim|.asset|.mat|.meta|"
    ".prefab|.unity|.uno|.uc|.ur|.urs|.vcl|.vhdl|.vhd|.vhf|.vhi|.vho|.vhs|.vht|.vhw|.vala|"
    ".vapi|.veo|.vim|.vb|.bas|.frm|.frx|.vba|.vbhtml|.vbs|.volt|.vue|.owl|.webidl|.x10|.xc|"
    ".xml|.ant|.axml|.ccxml|.clixml|.cproject|.csl|.csproj|.ct|.dita|.ditamap|.ditaval|"
    ".dll.config|.dotsettings|.filters|.fsproj|.fxml|.glade|.grxml|.iml|.ivy|.jelly|.jsproj|"
    ".kml|.launch|.mdpolicy|.mxml|.nproj|.nuspec|.odd|.osm|.plist|.props|.ps1xml|.psc1|.pt|"
    ".rdf|.rss|.scxml|.srdf|.storyboard|.sublime-snippet|.targets|.tml|.ui|.urdf|.ux|.vbproj|"
    ".vcxproj|.vssettings|.vxml|.wsdl|.wsf|.wxi|.wxl|.wxs|.x3d|.xacro|.xaml|.xib|.xlf|.xliff|"
    ".xmi|.xml.dist|.xproj|.xsd|.xul|.zcml|.xsp-config|.xsp.metadata|.xpl|.xproc|.xquery|.xq|"
    ".xql|.xqm|.xqy|.xs|.xslt|.xsl|.xojo_code|.xojo_menu|.xojo_report|.xojo_script|"
    ".xojo_toolbar|.xojo_window|.xtend|.yml|.reek|.rviz|.sublime-syntax|.syntax|.yaml|"
    ".yaml-tmlanguage|.yang|.y|.yacc|.yy|.zep|.zimpl|.zmpl|.zpl|.desktop|.desktop.in|.ec|.eh|"
    ".edn|.fish|.mu|.nc|.ooc|.rst|.rest|.rest.txt|.rst.txt|.wisp|.prg|.prw";

// The source-code extensions with their point, split once on first use and kept
// for the life of the process.
const QSet<QString>& CodeExts() {
    // The language runs this initializer once even when several threads arrive together, and the
    // set is not changed afterwards, so handing out a reference is enough. Entries keep their
    // leading point and any inner one (".cmake.in"), which is why IsCodeExt looks up dotted keys.
    static const QSet<QString> kCodes = [] {
        const QStringList list = QString::fromLatin1(kCodeExts).split('|');
        return QSet<QString>(list.begin(), list.end());
    }();
    return kCodes;
}

// Plain-text names that are no source code.
const QSet<QString>& TextNames() {
    // Stored without a point because IsTextExt looks them up after Normalize. Some names, such as
    // "css" and "xml", are in the source-code list as well, which does no harm to a lookup but
    // shows in TextExtList.
    static const QSet<QString> kNames = {"text",    "log",      "xml", "pro",    "nfo",
                                         "copying", "makefile", "css", "script", "sh",
                                         "bat",     "torrent",  "tex", "rdf"};
    return kNames;
}

// Compared with the end of a suffix, not the whole of it, so a short entry reaches far: "sr" also
// accepts "usr". "tif" does not cover "tiff", nor "jpe" "jpeg", so both spellings are needed.
const char* const kImageEndings[] = {"bmp", "dib",  "jpeg", "jpg", "jpe", "jp2",
                                     "png", "webp", "pgm",  "pxm", "pnm", "sr",
                                     "ras", "tiff", "tif",  "exr", "hdr", "pic"};

}  // namespace

bool IsWordExt(const QString& ext) {
    // The template names must be listed, since "dot", "dotx" and "dotm" do not begin with "doc".
    // "dot" is also in the source-code list, so IsTextExt accepts it too, and a caller that asks
    // both predicates settles the family by its order of asking.
    static const QSet<QString> kTable = {"rtf",  "odt",  "fodt", "doc", "docx", "docm", "dot",
                                         "dotx", "dotm", "wpd",  "wps", "wpt",  "eid"};
    return InTableOrPrefix(ext, kTable, "doc");
}

bool IsSheetExt(const QString& ext) {
    // "xlt", "xltx" and "xltm" fail the "xls" prefix and pass only by being listed here; "et" has
    // to match as a whole, so "bet" is no sheet.
    static const QSet<QString> kTable = {"xls",  "xlsx", "xlt", "xltx", "xltm", "xlsm",
                                         "xlsb", "et",   "eis", "ods",  "fods"};
    return InTableOrPrefix(ext, kTable, "xls");
}

bool IsSlideExt(const QString& ext) {
    // "pot" and "pps" names need their entries because the prefix test covers "ppt" alone. "pot"
    // is a source-code extension too, so both this predicate and IsTextExt answer true for it.
    static const QSet<QString> kTable = {"odg",  "fodg", "ppt",  "pptx", "pptm", "pot",  "potm",
                                         "potx", "pps",  "ppsx", "ppsm", "odp",  "fodp", "eip"};
    return InTableOrPrefix(ext, kTable, "ppt");
}

bool IsPdfExt(const QString& ext) {
    // An exact match with no prefix rule: ".PDF" passes, "pdfa" does not.
    return !ext.isEmpty() && Normalize(ext) == "pdf";
}

bool IsEbookExt(const QString& ext) {
    // "prc" also stands in the source-code list, so this predicate and IsTextExt overlap on it.
    static const QSet<QString> kTable = {"fb2", "mobi", "tcr", "chm", "prc", "djvu"};
    if (ext.isEmpty()) {
        return false;
    }
    const QString key = Normalize(ext);
    // Neither open-ended test has a length limit, unlike the office prefixes: "azw3" passes by its
    // start and "kepub" by its end, while the table entries must match whole.
    return key.startsWith("azw") || key.endsWith("epub") || kTable.contains(key);
}

bool IsMindMapExt(const QString& ext) {
    // "mm" is in the source-code list as well; a router that asked IsTextExt first would take such
    // a mind map for text.
    static const QSet<QString> kTable = {"mm", "smm", "eddx", "mmap", "emmx"};
    if (ext.isEmpty()) {
        return false;
    }
    const QString key = Normalize(ext);
    // "xmind" itself is not in the table and passes through the ending test, as does anything
    // longer that ends in it.
    return key.endsWith("xmind") || kTable.contains(key);
}

bool IsTextExt(const QString& ext) {
    if (ext.isEmpty()) {
        return false;
    }
    const QString key = Normalize(ext);
    // The ending test is what accepts "txt", which is in neither table. The key goes on to
    // IsCodeExt without its point, and that function puts it back: ".PY" becomes "py" here and
    // ".py" there.
    return key.endsWith("txt") || TextNames().contains(key) || IsCodeExt(key);
}

bool IsCodeExt(const QString& ext) {
    if (ext.isEmpty()) {
        return false;
    }
    QString key = ext.toLower();
    // The table is dotted, so a missing point is added rather than a present one removed: "py" and
    // ".py" both look up ".py". The whole extension is compared, so "cmake.in" is found, but "in"
    // alone is not.
    if (!key.startsWith('.')) {
        key.prepend('.');
    }
    return CodeExts().contains(key);
}

bool IsImageSuffix(const QString& ext) {
    if (ext.isEmpty()) {
        return false;
    }
    for (const char* ending : kImageEndings) {
        // A leading point needs no removal because only the end is compared, and ignoring case
        // here spares a lowered copy.
        if (ext.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

bool IsHtmlExt(const QString& ext) {
    // One character cannot hold any of the prefixes below, so leaving early changes no answer.
    if (ext.size() <= 1) {
        return false;
    }
    const QString key = DropPoint(ext);
    // Pass a lower-case extension: "HTML" fails all three tests. Length is open, so "html" and
    // "xhtml" pass alike. "xhtml" is also a source-code extension, and IsTextExt accepts it too.
    return key.startsWith("htm") || key.startsWith("xht") || key.startsWith("shtm");
}

bool IsMhtExt(const QString& ext) {
    if (ext.size() <= 1) {
        return false;
    }
    // Accepts "mht" and "mhtml"; "MHT" fails, since the case is kept.
    return DropPoint(ext).startsWith("mht");
}

QStringList TextExtList() {
    // The order is that of a hash set and may differ between runs, so sort the list before showing
    // or comparing it.
    QStringList list = TextNames().values();
    for (const QString& code : CodeExts()) {
        // Names held by both tables come out twice, "css" for one, so a caller that needs unique
        // entries must remove duplicates. "txt" is not in the result, because IsTextExt knows it
        // by its ending only.
        list << code.mid(1);
    }
    return list;
}

QStringList ImageExtList() {
    QStringList list;
    for (const char* ending : kImageEndings) {
        // Each entry passes IsImageSuffix, but the reverse does not hold: "xjpeg" is accepted
        // there and not listed here.
        list << QLatin1String(ending);
    }
    return list;
}
