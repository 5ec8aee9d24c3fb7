<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>CardKind</name>
    <message>
        <source>NI - E Series Card (PCI-6034E)</source>
        <translation>NI - Karta serii E (PCI-6034E)</translation>
    </message>
    <message>
        <source>Exacq A/D Cards (CM2110 / CM2210 / CM2220)</source>
        <translation>Karty A/C Exacq (CM2110 / CM2210 / CM2220)</translation>
    </message>
    <message>
        <source>NI - M Series Cards (PCI-6220 / PCI-6250)</source>
        <translation>NI - Karty serii M (PCI-6220 / PCI-6250)</translation>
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
    <name>SpokenDisplay</name>
    <message>
        <source>%1 percent</source>
        <extracomment>Spoken progress; %1 is the number.</extracomment>
        <translation>%1 procent</translation>
    </message>
</context>
<context>
    <name>Store</name>
    <message>
        <source>The program&apos;s folder is not known.</source>
        <translation>Nie można ustalić folderu programu.</translation>
    </message>
    <message>
        <source>The name of the program&apos;s folder is not valid in this system&apos;s encoding.</source>
        <translation>Nazwa folderu programu jest nieprawidłowa w kodowaniu tego systemu.</translation>
    </message>
    <message>
        <source>The data folder is reached through a link that no administrator made.</source>
        <translation>Do folderu danych prowadzi dowiązanie, którego nie utworzył żaden administrator.</translation>
    </message>
    <message>
        <source>The data folder cannot be held open while the file is saved: another program may be moving it.</source>
        <translation>Nie można utrzymać otwartego folderu danych podczas zapisu pliku: być może inny program go przenosi.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>To nie jest zwykły plik.</translation>
    </message>
    <message>
        <source>It is read-only for every account.</source>
        <translation>Plik jest tylko do odczytu dla wszystkich kont.</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation>To jest folder, a nie plik.</translation>
    </message>
</context>
<context>
    <name>frmVerloom</name>
    <message>
        <source>The card type was not saved: this account may not change the card type file or its folder. Ask the administrator.</source>
        <translation>Nie zapisano typu karty: to konto nie może zmieniać pliku typu karty ani jego folderu. Skontaktuj się z administratorem.</translation>
    </message>
    <message>
        <source>The card type was not saved: the card type file is locked or in use. Try again in a moment, or ask the administrator.</source>
        <translation>Nie zapisano typu karty: plik typu karty jest zablokowany lub w użyciu. Spróbuj ponownie za chwilę albo skontaktuj się z administratorem.</translation>
    </message>
    <message>
        <source>The card type was not saved. Try again, or ask the administrator.</source>
        <translation>Nie zapisano typu karty. Spróbuj ponownie albo skontaktuj się z administratorem.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Ostrel DAQ Cards :</source>
        <extracomment>The caption of the group of the three card families; Ostrel is a name.</extracomment>
        <translation>Karty DAQ Ostrel:</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Spoken by a screen reader after an option: its place among the options.</extracomment>
        <translation>%1 z %2</translation>
    </message>
    <message>
        <source>Configuring DAQ Card ...</source>
        <translation>Konfigurowanie karty DAQ...</translation>
    </message>
    <message>
        <source>Choose the DAQ card family of this machine. Selected: %1</source>
        <extracomment>Spoken by a screen reader as the window opens; %1 is the selected card family.</extracomment>
        <translation>Wybierz rodzinę kart DAQ dla tego komputera. Wybrano: %1</translation>
    </message>
    <message>
        <source>Selected: %1</source>
        <extracomment>Spoken by a screen reader on the OK button; %1 is the selected card family.</extracomment>
        <translation>Wybrano: %1</translation>
    </message>
    <message>
        <source>%1  %  completed</source>
        <extracomment>The display&apos;s progress, shown beside it; %1 is the number.</extracomment>
        <translation>Ukończono %1%</translation>
    </message>
    <message>
        <source>The card type could not be saved to
%1

%2</source>
        <extracomment>%1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>Nie udało się zapisać typu karty w pliku
%1

%2</translation>
    </message>
    <message>
        <source>%1 File: %2. Reason: %3</source>
        <extracomment>Spoken by a screen reader: %1 what happened, %2 the file&apos;s path, %3 the reason.</extracomment>
        <translation>%1 Plik: %2. Przyczyna: %3</translation>
    </message>
    <message>
        <source>Warning</source>
        <extracomment>The spoken name of the message box.</extracomment>
        <translation>Ostrzeżenie</translation>
    </message>
    <message>
        <source>Storing %1</source>
        <extracomment>Spoken by a screen reader as the display begins; %1 is the card family.</extracomment>
        <translation>Zapisywanie: %1</translation>
    </message>
    <message>
        <source>%1 configured</source>
        <extracomment>Spoken by a screen reader at the end; %1 is the card family.</extracomment>
        <translation>Skonfigurowano: %1</translation>
    </message>
</context>
</TS>
