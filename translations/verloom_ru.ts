<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CardKind</name>
    <message>
        <source>NI - E Series Card (PCI-6034E)</source>
        <translation>NI - плата серии E (PCI-6034E)</translation>
    </message>
    <message>
        <source>Exacq A/D Cards (CM2110 / CM2210 / CM2220)</source>
        <translation>Платы АЦП Exacq (CM2110 / CM2210 / CM2220)</translation>
    </message>
    <message>
        <source>NI - M Series Cards (PCI-6220 / PCI-6250)</source>
        <translation>NI - платы серии M (PCI-6220 / PCI-6250)</translation>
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
        <extracomment>The reason a save failed, shown and read by a screen reader after &quot;The card type could not be saved to ...&quot;: another program or account renamed or replaced the file in its folder while it was being saved.</extracomment>
        <translation>Что-то другое изменило папку во время сохранения.</translation>
    </message>
    <message>
        <source>The program&apos;s folder is not known.</source>
        <translation>Не удалось определить папку программы.</translation>
    </message>
    <message>
        <source>The name of the program&apos;s folder is not valid in this system&apos;s encoding.</source>
        <translation>Имя папки программы недопустимо в кодировке этой системы.</translation>
    </message>
    <message>
        <source>The data folder is reached through a link that no administrator made.</source>
        <translation>Папка данных доступна через ссылку, которую не создавал ни один администратор.</translation>
    </message>
    <message>
        <source>The data folder cannot be held open while the file is saved: another program may be moving it.</source>
        <translation>Не удаётся удерживать папку данных открытой во время сохранения файла: возможно, её перемещает другая программа.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Это не обычный файл.</translation>
    </message>
    <message>
        <source>It is read-only for every account.</source>
        <translation>Файл доступен только для чтения всем учётным записям.</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation>Это папка, а не файл.</translation>
    </message>
</context>
<context>
    <name>frmVerloom</name>
    <message>
        <source>The card type was not saved. Try again, or ask the administrator.</source>
        <translation>Тип платы не сохранён. Повторите попытку или обратитесь к администратору.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Ostrel DAQ Cards :</source>
        <extracomment>The caption of the group of the three card families; Ostrel is a name.</extracomment>
        <translation>Платы сбора данных Ostrel:</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Spoken by a screen reader after an option: its place among the options.</extracomment>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <source>Configuring DAQ Card ...</source>
        <translation>Настройка платы сбора данных...</translation>
    </message>
    <message>
        <source>%1  %  completed</source>
        <extracomment>The display&apos;s progress, shown beside it; %1 is the number.</extracomment>
        <translation>Выполнено: %1 %</translation>
    </message>
    <message>
        <source>The card type could not be saved to
%1

%2</source>
        <extracomment>%1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>Не удалось сохранить тип платы в файл
%1

%2</translation>
    </message>
    <message>
        <source>Warning</source>
        <extracomment>The spoken name of the message box.</extracomment>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>The card type was not saved. This account may not change the card type file or its folder. Ask the administrator.</source>
        <translation>Тип платы не сохранён. Этой учётной записи запрещено изменять файл типа платы или его папку. Обратитесь к администратору.</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is in use by another program. Try again in a moment, or ask the administrator.</source>
        <translation>Тип платы не сохранён. Файл типа платы используется другой программой. Повторите попытку чуть позже или обратитесь к администратору.</translation>
    </message>
    <message>
        <source>The card type was not saved. Something that is not a file stands in the card type file&apos;s place. Ask the administrator.</source>
        <translation>Тип платы не сохранён. На месте файла типа платы находится не файл, а что-то другое. Обратитесь к администратору.</translation>
    </message>
    <message>
        <source>Stores %1 as the DAQ card family of this machine.</source>
        <extracomment>Spoken by a screen reader after &quot;OK button&quot;, as the window opens and whenever OK takes the focus; %1 is the selected card family.</extracomment>
        <translation>Сохраняет вариант %1 как семейство плат сбора данных этого компьютера.</translation>
    </message>
    <message>
        <source>The file is %1. The system says %2</source>
        <extracomment>Read by a screen reader on request: %1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>Файл находится по пути %1. Система сообщает %2</translation>
    </message>
    <message>
        <source>Storing and configuring %1</source>
        <extracomment>Spoken by a screen reader as the display begins; %1 is the card family.</extracomment>
        <translation>Сохранение и настройка варианта %1</translation>
    </message>
    <message>
        <source>DAQ card configured.</source>
        <extracomment>Spoken by a screen reader at the end of the display.</extracomment>
        <translation>Плата сбора данных настроена.</translation>
    </message>
    <message>
        <source>Nothing was stored.</source>
        <extracomment>Spoken by a screen reader as the window is closed without OK.</extracomment>
        <translation>Ничего не сохранено.</translation>
    </message>
</context>
</TS>
