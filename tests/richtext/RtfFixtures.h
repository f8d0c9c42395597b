#pragma once

// RTF as other word processors write it, by hand after their output.

namespace RtfFixtures {

// WordPad of a Chinese Windows (rich edit 4.1): \ansicpg936, a GB2312 font,
// \pn bullets with their \pntext fallback, \lang switches, a generator group.
inline constexpr const char *WordPad =
    R"rtf({\rtf1\ansi\ansicpg936\deff0\deflang1033\deflangfe2052{\fonttbl{\f0\fnil\fprq2\fcharset134 \'cb\'ce\'cc\'e5;}{\f1\fswiss\fcharset0 Arial;}{\f2\fnil\fcharset2 Symbol;}}
{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\sa200\sl276\slmult1\lang2052\f0\fs22\'d6\'d0\'ce\'c4\lang1033\f1  Arial \b bold\b0  \i italic\i0  \ul under\ulnone  \strike gone\strike0\par
\pard\qc\cf1\fs28 centred red\cf0\par
\pard{\pntext\f2\'b7\tab}{\*\pn\pnlvlblt\pnf2\pnindent0{\pntxtb\'b7}}\fi-360\li720\tx720\cf2\fs22 first bullet\par
{\pntext\f2\'b7\tab}second bullet\cf0\par
\pard\li1440\ri720 x\super 2\nosupersub  + H\sub 2\nosupersub O\par
}
)rtf";

// Word 2007 and later: \* destinations everywhere, a style sheet, \listtable
// with \listoverridetable, \listtext fallbacks, fields, themes.
inline constexpr const char *Word =
    R"rtf({\rtf1\adeflang1025\ansi\ansicpg936\uc1\adeff0\deff0\stshfdbch13\stshfloch0\stshfhich0\stshfbi0\deflang1033\deflangfe2052\themelang1033\themelangfe2052\themelangcs0
{\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f13\fbidi \fnil\fcharset134\fprq2{\*\panose 02010600030101010101}\'cb\'ce\'cc\'e5{\*\falt SimSun};}
{\f39\fbidi \fswiss\fcharset0\fprq2{\*\panose 020b0604020202020204}Arial;}{\f40\fbidi \fnil\fcharset2\fprq2 Symbol;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red255\green0\blue0;}
{\*\defchp \f31506\fs21\kerning2\loch\af31506\hich\af31506\dbch\af31505 }{\*\defpap \ql \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 }
{\stylesheet{\qj \li0\ri0\nowidctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs24\alang1025 \ltrch\fcs0 \fs21\lang1033\langfe2052\kerning2\loch\f0\hich\af0\dbch\af13\cgrid\langnp1033\langfenp2052 \snext0 \sqformat \spriority0 Normal;}{\*\cs10 \additive \ssemihidden Default Paragraph Font;}}
{\*\listtable{\list\listtemplateid-1406240612\listhybrid{\listlevel\levelnfc23\levelnfcn23\leveljc0\leveljcn0\levelfollow0\levelstartat1\lvltentative\levelspace0\levelindent0{\leveltext\leveltemplateid67698689\'01\u-3913 ?;}{\levelnumbers;}\f40\fbias0\hres0\chhres0 \fi-420\li420\lin420 }{\listname ;}\listid1450080146}
{\list\listtemplateid123\listhybrid{\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\leveltemplateid67698703\'02\'00.;}{\levelnumbers\'01;}\fi-420\li420\lin420 }{\listname ;}\listid987654}}
{\*\listoverridetable{\listoverride\listid1450080146\listoverridecount0\ls1}{\listoverride\listid987654\listoverridecount0\ls2}}
{\*\rsidtbl \rsid1837566\rsid6436397}{\*\mmathPr\mmathFont34\mbrkBin0}{\info{\title test}{\author someone}{\creatim\yr2012\mo5\dy3\hr10\min2}}
\paperw11906\paperh16838\margl1800\margr1800\margt1440\margb1440\gutter0\ltrsect
\widowctrl\ftnbj\aenddoc\formshade\horzdoc\dgmargin\dghspace180\dgvspace156\dghorigin1800\dghshow0\dgvshow2\jcompress\lnongrid
\viewkind1\viewscale100\splytwnine\ftnlytwnine\htmautsp\useltbaln\alntblind\lytcalctblwd\lyttblrtgr\lnbrkrule\nobrkwrptbl
\fet0{\*\wgrffmtfilter 2450}\ilfomacatclnup0\ltrpar \sectd \ltrsect\linex0\headery851\footery992\colsx425\endnhere\sectlinegrid312\sectspecifyl\sftnbj {\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}
\pard\plain \ltrpar\qj \li0\ri0\nowidctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0\pararsid1837566 \rtlch\fcs1 \af0\afs24\alang1025 \ltrch\fcs0 \fs21\lang1033\langfe2052\kerning2\loch\af0\hich\af0\dbch\af13\cgrid\langnp1033\langfenp2052 {\rtlch\fcs1 \af0 \ltrch\fcs0 \f13\insrsid1837566 \'b3\'ac\'c9\'f9\'cc\'e1\'ca\'be}{\rtlch\fcs1 \af0 \ltrch\fcs0 \b\insrsid1837566 Bold}{\field{\*\fldinst {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1837566  HYPERLINK "http://example.com/" }}{\fldrslt {\rtlch\fcs1 \af0 \ltrch\fcs0 \cs15\ul\cf2\insrsid1837566 link}}}\sectd \ltrsect
{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1837566 \par }
{\listtext\pard\plain\ltrpar \rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \f40\fs21\insrsid1837566 \loch\af40\hich\af40\dbch\af13\uc1\u-3913\'a6\'a1\tab}\pard\plain \ltrpar\qj \fi-420\li420\ri0\nowidctlpar\jclisttab\tx420\wrapdefault\aspalpha\aspnum\faauto\ls1\adjustright\rin0\lin420\itap0\pararsid1837566 \rtlch\fcs1 \af0\afs24\alang1025 \ltrch\fcs0 \fs21\lang1033\langfe2052\kerning2\loch\af0\hich\af0\dbch\af13\cgrid\langnp1033\langfenp2052 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1837566 Item}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1837566 \par }
{\listtext\pard\plain\ltrpar \rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs21\insrsid1837566 \hich\af0\dbch\af13\loch\f0 1.\tab}\pard\plain \ltrpar\qj \fi-420\li420\ri0\nowidctlpar\jclisttab\tx420\wrapdefault\aspalpha\aspnum\faauto\ls2\adjustright\rin0\lin420\itap0\pararsid1837566 \rtlch\fcs1 \af0\afs24\alang1025 \ltrch\fcs0 \fs21\lang1033\langfe2052\kerning2\loch\af0\hich\af0\dbch\af13\cgrid\langnp1033\langfenp2052 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1837566 Number\par }
{\*\themedata 504b030414000600080000002100828abc13fa0000001c020000130000005b436f6e}
{\*\datastore 0105000002000000180000004d73786d6c322e534158584d4c5265616465722e352e30000000000000000000000e0000}}
)rtf";

// LibreOffice Writer: no \ansicpg, \deff naming a CJK font, control words
// cut by line breaks, CJK text as \uN with a "\'3f" fallback.
inline constexpr const char *LibreOffice = R"rtf({\rtf1\ansi\deff4\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;}{\f1\froman\fprq2\fcharset2 Symbol;}{\f2\fswiss\fprq2\fcharset0 Arial;}{\f3\froman\fprq2\fcharset0 Liberation Serif{\*\falt Times New Roman};}{\f4\fnil\fprq2\fcharset134 \'cb\'ce\'cc\'e5;}{\f5\fswiss\fprq0\fcharset128 Lohit Devanagari;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green128\blue0;}
{\stylesheet{\s0\snext0\dbch\af7\langfe2052\dbch\af8\afs24\alang1081\loch\f3\hich\af3\fs24\lang2052 Default Paragraph Style;}
{\s15\sbasedon0\snext16\dbch\af7\langfe2052\dbch\af8\afs28\loch\f4\fs28 Heading;}}
{\*\generator LibreOffice/7.0.4.2$Linux_X86_64 LibreOffice_project/00$Build-2}{\info{\creatim\yr2021\mo3\dy2\hr10\min20}{\revtim\yr2021\mo3\dy2\hr10\min21}{\printim\yr0\mo0\dy0\hr0\min0}}{\*\userprops}\deftab709
\hyphauto1\viewscale100
{\*\pgdsctbl
{\pgdsc0\pgdscuse451\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\pgdscnxt0 Default Page Style;}}
\formshade{\*\pgdscno0}\paperh16838\paperw11906\margl1134\margr1134\margt1134\margb1134\sectd\sbknone\sectunlocked1\pgndec\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\ftnbj\ftnstart1\ftnrstcont\ftnnar\aenddoc\aftnrstcont\aftnstart1\aftnnrlc
{\*\ftnsep\chftnsep}\pgndec\pard\plain \s0\ql\widctlpar\hyphpar0\ltrpar\cf0\dbch\af7\langfe2052\dbch\af8\afs24\alang1081\loch\f3\hich\af3\fs24\lang2052{\loch
Plain }{\b\loch
bold }{\cf3\loch
green }{\dbch\af4\langfe2052\loch\f4\hich\af4
\u20013\'3f\u25991\'3f}
\par \pard\plain \s0\qr\sl360\slmult1\widctlpar\hyphpar0\ltrpar\cf0\dbch\af7\langfe2052\dbch\af8\afs24\alang1081\loch\f3\hich\af3\fs24\lang2052\li567\ri0\lin567\rin0\fi0{\i\loch
right italic}
\par }
)rtf";

} // namespace RtfFixtures
