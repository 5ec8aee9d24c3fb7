<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>CardKind</name>
    <message>
        <source>NI - E Series Card (PCI-6034E)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;NI&quot; is the maker National Instruments, &quot;E Series&quot; its product line; keep them and the model in brackets.</extracomment>
        <translation>NI - Tarjeta serie E (PCI-6034E)</translation>
    </message>
    <message>
        <source>Exacq A/D Cards (CM2110 / CM2210 / CM2220)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;Exacq&quot; is the maker, &quot;A/D&quot; analog-to-digital (say it as your language&apos;s engineers do); keep the models.</extracomment>
        <translation>Tarjetas A/D Exacq (CM2110 / CM2210 / CM2220)</translation>
    </message>
    <message>
        <source>NI - M Series Cards (PCI-6220 / PCI-6250)</source>
        <extracomment>An option button: one family of data-acquisition card. &quot;NI&quot; is the maker National Instruments, &quot;M Series&quot; its product line; keep them and the models in brackets.</extracomment>
        <translation>NI - Tarjetas serie M (PCI-6220 / PCI-6250)</translation>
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
        <translation>Otro programa modificó la carpeta mientras se guardaba el archivo.</translation>
    </message>
    <message>
        <source>The program&apos;s folder is not known.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the system cannot tell the folder this program runs from.</extracomment>
        <translation>No se conoce la carpeta del programa.</translation>
    </message>
    <message>
        <source>The name of the program&apos;s folder is not valid in this system&apos;s encoding.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the folder&apos;s name cannot be written in the system&apos;s character encoding.</extracomment>
        <translation>El nombre de la carpeta del programa no es válido en la codificación de este sistema.</translation>
    </message>
    <message>
        <source>The data folder is reached through a link that no administrator made.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a folder on the way to the file is a link that a standard user could have made.</extracomment>
        <translation>Se accede a la carpeta de datos a través de un enlace que no ha creado ningún administrador.</translation>
    </message>
    <message>
        <source>The data folder cannot be held open while the file is saved: another program may be moving it.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: the folder could not be held open (kept from moving) during the save.</extracomment>
        <translation>No se puede mantener abierta la carpeta de datos mientras se guarda el archivo: puede que otro programa la esté moviendo.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a pipe, device or socket stands where the file should be.</extracomment>
        <translation>No es un archivo normal.</translation>
    </message>
    <message>
        <source>It is read-only for every account.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: an administrator locked the file against changes.</extracomment>
        <translation>El archivo es de solo lectura para todas las cuentas.</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <extracomment>Why a save failed, after &quot;The file is ... The system says&quot;: a folder stands where the file should be.</extracomment>
        <translation>Es una carpeta, no un archivo.</translation>
    </message>
</context>
<context>
    <name>frmVerloom</name>
    <message>
        <source>The card type was not saved. Try again, or ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>No se ha guardado el tipo de tarjeta. Vuelva a intentarlo o consulte al administrador.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <extracomment>The button that stores the selected family; &amp; marks the access key (Alt+letter). Where your language writes the key after the word, &quot;(&amp;O)&quot; in ASCII or full-width brackets: a screen reader leaves it out.</extracomment>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>Ostrel DAQ Cards :</source>
        <extracomment>The caption of the group of the three card families. Ostrel is the name of the acquisition system these cards serve (not their maker); DAQ: data acquisition.</extracomment>
        <translation>Tarjetas DAQ del sistema Ostrel:</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Spoken by a screen reader after an option: its place among the options.</extracomment>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Configuring DAQ Card ...</source>
        <extracomment>The label of the progress display shown for about two seconds after OK.</extracomment>
        <translation>Configurando la tarjeta DAQ...</translation>
    </message>
    <message>
        <source>%1  %  completed</source>
        <extracomment>The display&apos;s progress, shown beside it; %1 is the number.</extracomment>
        <translation>%1 % completado</translation>
    </message>
    <message>
        <source>Warning</source>
        <extracomment>The spoken name of the message box.</extracomment>
        <translation>Advertencia</translation>
    </message>
    <message>
        <source>The card type was not saved. This account may not change the card type file or its folder. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>No se ha guardado el tipo de tarjeta. Esta cuenta no puede modificar el archivo del tipo de tarjeta ni su carpeta. Consulte al administrador.</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is in use by another program. Try again in a moment, or ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>No se ha guardado el tipo de tarjeta. Otro programa está usando el archivo del tipo de tarjeta. Vuelva a intentarlo en un momento o consulte al administrador.</translation>
    </message>
    <message>
        <source>The card type was not saved. Something that is not a file stands in the card type file&apos;s place. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>No se ha guardado el tipo de tarjeta. En el lugar del archivo del tipo de tarjeta hay algo que no es un archivo. Consulte al administrador.</translation>
    </message>
    <message>
        <source>Stores %1 as the DAQ card family of this machine.</source>
        <extracomment>Spoken by a screen reader after &quot;OK button&quot;, as the window opens and whenever OK takes the focus; %1 is the selected card family.</extracomment>
        <translation>Guarda %1 como familia de tarjetas DAQ de este equipo.</translation>
    </message>
    <message>
        <source>The file is %1. The system says %2</source>
        <extracomment>Shown below the advice in the message of a failed save, and read by a screen reader after its OK button: %1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>Se trata del archivo %1. El sistema indica %2</translation>
    </message>
    <message>
        <source>Storing and configuring %1</source>
        <extracomment>Spoken by a screen reader as the display begins; %1 is the card family.</extracomment>
        <translation>Guardando y configurando %1</translation>
    </message>
    <message>
        <source>DAQ card configured.</source>
        <extracomment>Spoken by a screen reader at the end of the display.</extracomment>
        <translation>La tarjeta DAQ está configurada.</translation>
    </message>
    <message>
        <source>Nothing was stored.</source>
        <extracomment>Spoken by a screen reader as the window is closed without OK.</extracomment>
        <translation>No se ha guardado nada.</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is on a read-only disk or file system. Ask the administrator.</source>
        <extracomment>Shown in the message of a failed save and spoken first by a screen reader: what the operator can do. &quot;The card type file&quot; is the file the acquisition system reads.</extracomment>
        <translation>No se ha guardado el tipo de tarjeta. El archivo del tipo de tarjeta está en un disco o sistema de archivos de solo lectura. Consulte al administrador.</translation>
    </message>
</context>
</TS>
