<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>CardKind</name>
    <message>
        <source>NI - E Series Card (PCI-6034E)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;NI&quot; is the maker National Instruments, &quot;E Series&quot; its product line; keep them and the model in brackets.</extracomment>
        <translation>NI - E 시리즈 카드 (PCI-6034E)</translation>
    </message>
    <message>
        <source>Exacq A/D Cards (CM2110 / CM2210 / CM2220)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;Exacq&quot; is the maker, &quot;A/D&quot; analog-to-digital (say it as your language&apos;s engineers do); keep the models.</extracomment>
        <translation>Exacq A/D 카드 (CM2110 / CM2210 / CM2220)</translation>
    </message>
    <message>
        <source>NI - M Series Cards (PCI-6220 / PCI-6250)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;NI&quot; is the maker National Instruments, &quot;M Series&quot; its product line; keep them and the models in brackets.</extracomment>
        <translation>NI - M 시리즈 카드 (PCI-6220 / PCI-6250)</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <extracomment>&quot;RTL&quot; in a language written right to left, &quot;LTR&quot; in any other. Not shown.</extracomment>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>Store</name>
    <message>
        <source>Something else changed the folder during the save.</source>
        <extracomment>The reason a save failed, shown and read by a screen reader after &quot;The file is ... The system says&quot;: another program or account renamed or replaced the file in its folder while it was being saved.</extracomment>
        <translation>저장하는 동안 다른 프로그램이 폴더를 변경했습니다.</translation>
    </message>
    <message>
        <source>The program&apos;s folder is not known.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the system cannot tell the folder this program runs from.</extracomment>
        <translation>프로그램 폴더를 알 수 없습니다.</translation>
    </message>
    <message>
        <source>The name of the program&apos;s folder is not valid in this system&apos;s encoding.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the folder&apos;s name cannot be written in the system&apos;s character encoding.</extracomment>
        <translation>프로그램 폴더 이름이 이 시스템의 인코딩에서 유효하지 않습니다.</translation>
    </message>
    <message>
        <source>The data folder is reached through a link that no administrator made.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a folder on the way to the file is a link that a standard user could have made.</extracomment>
        <translation>데이터 폴더에 관리자가 만들지 않은 링크를 통해 접근하고 있습니다.</translation>
    </message>
    <message>
        <source>The data folder cannot be held open while the file is saved: another program may be moving it.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the folder could not be held open (kept from moving) during the save.</extracomment>
        <translation>파일을 저장하는 동안 데이터 폴더를 열어 둘 수 없습니다. 다른 프로그램이 폴더를 옮기고 있을 수 있습니다.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a pipe, device or socket stands where the file should be.</extracomment>
        <translation>일반 파일이 아닙니다.</translation>
    </message>
    <message>
        <source>It is read-only for every account.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: an administrator locked the file against changes.</extracomment>
        <translation>이 파일은 모든 계정에 대해 읽기 전용입니다.</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a folder stands where the file should be.</extracomment>
        <translation>파일이 아니라 폴더입니다.</translation>
    </message>
</context>
<context>
    <name>frmVerloom</name>
    <message>
        <source>The card type was not saved. Try again, or ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>카드 종류를 저장하지 못했습니다. 다시 시도하거나 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <extracomment>The button that stores the selected family; &amp; marks the access key (Alt+letter). Where your language writes the key after the word, &quot;(&amp;O)&quot; in ASCII or full-width brackets: a screen reader leaves it out.</extracomment>
        <translation>확인(&amp;O)</translation>
    </message>
    <message>
        <source>Ostrel DAQ Cards :</source>
        <extracomment>The caption of the group of the three card families. Ostrel is the name of the acquisition system these cards serve (not their maker); DAQ: data acquisition.</extracomment>
        <translation>Ostrel DAQ 카드:</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Spoken by a screen reader after an option: its place among the options.</extracomment>
        <translation>%2개 중 %1번째</translation>
    </message>
    <message>
        <source>Configuring DAQ Card ...</source>
        <extracomment>The label of the progress display shown for about two seconds after OK.</extracomment>
        <translation>DAQ 카드를 구성하는 중...</translation>
    </message>
    <message>
        <source>%1  %  completed</source>
        <extracomment>The display&apos;s progress, shown beside it; %1 is the number.</extracomment>
        <translation>%1% 완료</translation>
    </message>
    <message>
        <source>Warning</source>
        <extracomment>The spoken name of the message box.</extracomment>
        <translation>경고</translation>
    </message>
    <message>
        <source>The card type was not saved. This account may not change the card type file or its folder. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>카드 종류를 저장하지 못했습니다. 이 계정에는 카드 종류 파일이나 해당 폴더를 변경할 권한이 없습니다. 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is in use by another program. Try again in a moment, or ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>카드 종류를 저장하지 못했습니다. 다른 프로그램이 카드 종류 파일을 사용하고 있습니다. 잠시 후 다시 시도하거나 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>The card type was not saved. Something that is not a file stands in the card type file&apos;s place. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>카드 종류를 저장하지 못했습니다. 카드 종류 파일이 있어야 할 자리에 파일이 아닌 항목이 있습니다. 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>Stores %1 as the DAQ card family of this machine.</source>
        <extracomment>Spoken by a screen reader after &quot;OK button&quot;, as the window opens and whenever OK takes the focus; %1 is the selected card family.</extracomment>
        <translation>%1 항목을 이 컴퓨터의 DAQ 카드 제품군으로 저장합니다.</translation>
    </message>
    <message>
        <source>The file is %1. The system says %2</source>
        <extracomment>Shown below the advice in the message of a failed save, and read by a screen reader after its OK button: %1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>파일 경로는 %1입니다. 시스템 메시지는 다음과 같습니다. %2</translation>
    </message>
    <message>
        <source>Storing and configuring %1</source>
        <extracomment>Spoken by a screen reader as the display begins; %1 is the card family.</extracomment>
        <translation>%1 저장 및 구성 중입니다.</translation>
    </message>
    <message>
        <source>DAQ card configured.</source>
        <extracomment>Spoken by a screen reader at the end of the display.</extracomment>
        <translation>DAQ 카드 구성을 완료했습니다.</translation>
    </message>
    <message>
        <source>Nothing was stored.</source>
        <extracomment>Spoken by a screen reader as the window is closed without OK.</extracomment>
        <translation>아무것도 저장되지 않았습니다.</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is on a read-only disk or file system. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>카드 종류를 저장하지 못했습니다. 카드 종류 파일이 읽기 전용 디스크 또는 파일 시스템에 있습니다. 관리자에게 문의하십시오.</translation>
    </message>
</context>
</TS>
