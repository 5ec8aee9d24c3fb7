<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CardKind</name>
    <message>
        <source>NI - E Series Card (PCI-6034E)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;NI&quot; is the maker National Instruments, &quot;E Series&quot; its product line; keep them and the model in brackets.</extracomment>
        <translation>NI - E 系列板卡 (PCI-6034E)</translation>
    </message>
    <message>
        <source>Exacq A/D Cards (CM2110 / CM2210 / CM2220)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;Exacq&quot; is the maker, &quot;A/D&quot; analog-to-digital (say it as your language&apos;s engineers do); keep the models.</extracomment>
        <translation>Exacq A/D 板卡 (CM2110 / CM2210 / CM2220)</translation>
    </message>
    <message>
        <source>NI - M Series Cards (PCI-6220 / PCI-6250)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;NI&quot; is the maker National Instruments, &quot;M Series&quot; its product line; keep them and the models in brackets.</extracomment>
        <translation>NI - M 系列板卡 (PCI-6220 / PCI-6250)</translation>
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
        <translation>保存期间，有其他程序更改了该文件夹。</translation>
    </message>
    <message>
        <source>The program&apos;s folder is not known.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the system cannot tell the folder this program runs from.</extracomment>
        <translation>无法确定程序所在的文件夹。</translation>
    </message>
    <message>
        <source>The name of the program&apos;s folder is not valid in this system&apos;s encoding.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the folder&apos;s name cannot be written in the system&apos;s character encoding.</extracomment>
        <translation>程序所在文件夹的名称在本系统的字符编码下无效。</translation>
    </message>
    <message>
        <source>The data folder is reached through a link that no administrator made.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a folder on the way to the file is a link that a standard user could have made.</extracomment>
        <translation>访问数据文件夹所经过的链接并非由管理员创建。</translation>
    </message>
    <message>
        <source>The data folder cannot be held open while the file is saved: another program may be moving it.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the folder could not be held open (kept from moving) during the save.</extracomment>
        <translation>保存文件时无法保持数据文件夹处于打开状态：可能有其他程序正在移动它。</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a pipe, device or socket stands where the file should be.</extracomment>
        <translation>这不是普通文件。</translation>
    </message>
    <message>
        <source>It is read-only for every account.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: an administrator locked the file against changes.</extracomment>
        <translation>该文件对所有账户都是只读的。</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a folder stands where the file should be.</extracomment>
        <translation>这是一个文件夹，而不是文件。</translation>
    </message>
</context>
<context>
    <name>frmVerloom</name>
    <message>
        <source>The card type was not saved. Try again, or ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>未能保存板卡类型。请重试，或联系管理员。</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <extracomment>The button that stores the selected family; &amp; marks the access key (Alt+letter). Where your language writes the key after the word, &quot;(&amp;O)&quot; in ASCII or full-width brackets: a screen reader leaves it out.</extracomment>
        <translation>确定(&amp;O)</translation>
    </message>
    <message>
        <source>Ostrel DAQ Cards :</source>
        <extracomment>The caption of the group of the three card families. Ostrel is the name of the acquisition system these cards serve (not their maker); DAQ: data acquisition.</extracomment>
        <translation>Ostrel DAQ 板卡：</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Spoken by a screen reader after an option: its place among the options.</extracomment>
        <translation>第 %1 项，共 %2 项</translation>
    </message>
    <message>
        <source>Configuring DAQ Card ...</source>
        <extracomment>The label of the progress display shown for about two seconds after OK.</extracomment>
        <translation>正在配置 DAQ 板卡...</translation>
    </message>
    <message>
        <source>%1  %  completed</source>
        <extracomment>The display&apos;s progress, shown beside it; %1 is the number.</extracomment>
        <translation>已完成 %1%</translation>
    </message>
    <message>
        <source>Warning</source>
        <extracomment>The spoken name of the message box.</extracomment>
        <translation>警告</translation>
    </message>
    <message>
        <source>The card type was not saved. This account may not change the card type file or its folder. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>未能保存板卡类型。此账户无权更改板卡类型文件或其所在文件夹。请联系管理员。</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is in use by another program. Try again in a moment, or ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>未能保存板卡类型。板卡类型文件正被其他程序使用。请稍后重试，或联系管理员。</translation>
    </message>
    <message>
        <source>The card type was not saved. Something that is not a file stands in the card type file&apos;s place. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>未能保存板卡类型。板卡类型文件的位置被一个不是文件的项目占用。请联系管理员。</translation>
    </message>
    <message>
        <source>Stores %1 as the DAQ card family of this machine.</source>
        <extracomment>Spoken by a screen reader after &quot;OK button&quot;, as the window opens and whenever OK takes the focus; %1 is the selected card family.</extracomment>
        <translation>将 %1 保存为本机的 DAQ 板卡系列。</translation>
    </message>
    <message>
        <source>The file is %1. The system says %2</source>
        <extracomment>Shown below the advice in the message of a failed save, and read by a screen reader after its OK button: %1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>文件路径为 %1。系统提示如下。%2</translation>
    </message>
    <message>
        <source>Storing and configuring %1</source>
        <extracomment>Spoken by a screen reader as the display begins; %1 is the card family.</extracomment>
        <translation>正在保存并配置 %1。</translation>
    </message>
    <message>
        <source>DAQ card configured.</source>
        <extracomment>Spoken by a screen reader at the end of the display.</extracomment>
        <translation>DAQ 板卡已配置完成。</translation>
    </message>
    <message>
        <source>Nothing was stored.</source>
        <extracomment>Spoken by a screen reader as the window is closed without OK.</extracomment>
        <translation>未保存任何内容。</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is on a read-only disk or file system. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>未能保存板卡类型。板卡类型文件位于只读磁盘或文件系统上。请联系管理员。</translation>
    </message>
</context>
</TS>
