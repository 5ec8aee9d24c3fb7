<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CardKind</name>
    <message>
        <source>NI - E Series Card (PCI-6034E)</source>
        <translation>NI - Carte série E (PCI-6034E)</translation>
    </message>
    <message>
        <source>Exacq A/D Cards (CM2110 / CM2210 / CM2220)</source>
        <translation>Cartes A/N Exacq (CM2110 / CM2210 / CM2220)</translation>
    </message>
    <message>
        <source>NI - M Series Cards (PCI-6220 / PCI-6250)</source>
        <translation>NI - Cartes série M (PCI-6220 / PCI-6250)</translation>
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
        <translation>Autre chose a modifié le dossier pendant l’enregistrement.</translation>
    </message>
    <message>
        <source>The program&apos;s folder is not known.</source>
        <translation>Le dossier du programme est inconnu.</translation>
    </message>
    <message>
        <source>The name of the program&apos;s folder is not valid in this system&apos;s encoding.</source>
        <translation>Le nom du dossier du programme n’est pas valide dans l’encodage de ce système.</translation>
    </message>
    <message>
        <source>The data folder is reached through a link that no administrator made.</source>
        <translation>On accède au dossier de données par un lien qu’aucun administrateur n’a créé.</translation>
    </message>
    <message>
        <source>The data folder cannot be held open while the file is saved: another program may be moving it.</source>
        <translation>Le dossier de données ne peut pas rester ouvert pendant l’enregistrement du fichier : un autre programme est peut-être en train de le déplacer.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Ce n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>It is read-only for every account.</source>
        <translation>Le fichier est en lecture seule pour tous les comptes.</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation>C’est un dossier, pas un fichier.</translation>
    </message>
</context>
<context>
    <name>frmVerloom</name>
    <message>
        <source>The card type was not saved. Try again, or ask the administrator.</source>
        <translation>Le type de carte n’a pas été enregistré. Réessayez ou adressez-vous à l’administrateur.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Ostrel DAQ Cards :</source>
        <extracomment>The caption of the group of the three card families; Ostrel is a name.</extracomment>
        <translation>Cartes DAQ Ostrel :</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Spoken by a screen reader after an option: its place among the options.</extracomment>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Configuring DAQ Card ...</source>
        <translation>Configuration de la carte DAQ...</translation>
    </message>
    <message>
        <source>%1  %  completed</source>
        <extracomment>The display&apos;s progress, shown beside it; %1 is the number.</extracomment>
        <translation>%1 % terminé</translation>
    </message>
    <message>
        <source>The card type could not be saved to
%1

%2</source>
        <extracomment>%1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>Le type de carte n’a pas pu être enregistré dans
%1

%2</translation>
    </message>
    <message>
        <source>Warning</source>
        <extracomment>The spoken name of the message box.</extracomment>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>The card type was not saved. This account may not change the card type file or its folder. Ask the administrator.</source>
        <translation>Le type de carte n’a pas été enregistré. Ce compte ne peut pas modifier le fichier du type de carte ni son dossier. Adressez-vous à l’administrateur.</translation>
    </message>
    <message>
        <source>The card type was not saved. The card type file is in use by another program. Try again in a moment, or ask the administrator.</source>
        <translation>Le type de carte n’a pas été enregistré. Le fichier du type de carte est utilisé par un autre programme. Réessayez dans un instant ou adressez-vous à l’administrateur.</translation>
    </message>
    <message>
        <source>The card type was not saved. Something that is not a file stands in the card type file&apos;s place. Ask the administrator.</source>
        <translation>Le type de carte n’a pas été enregistré. À la place du fichier du type de carte se trouve quelque chose qui n’est pas un fichier. Adressez-vous à l’administrateur.</translation>
    </message>
    <message>
        <source>Stores %1 as the DAQ card family of this machine.</source>
        <extracomment>Spoken by a screen reader after &quot;OK button&quot;, as the window opens and whenever OK takes the focus; %1 is the selected card family.</extracomment>
        <translation>Enregistre %1 comme famille de cartes DAQ de cette machine.</translation>
    </message>
    <message>
        <source>The file is %1. The system says %2</source>
        <extracomment>Read by a screen reader on request: %1 is the file&apos;s path, %2 the reason the system gave.</extracomment>
        <translation>Il s’agit du fichier %1. Le système indique %2</translation>
    </message>
    <message>
        <source>Storing and configuring %1</source>
        <extracomment>Spoken by a screen reader as the display begins; %1 is the card family.</extracomment>
        <translation>Enregistrement et configuration de %1</translation>
    </message>
    <message>
        <source>DAQ card configured.</source>
        <extracomment>Spoken by a screen reader at the end of the display.</extracomment>
        <translation>La carte DAQ est configurée.</translation>
    </message>
    <message>
        <source>Nothing was stored.</source>
        <extracomment>Spoken by a screen reader as the window is closed without OK.</extracomment>
        <translation>Rien n’a été enregistré.</translation>
    </message>
</context>
</TS>
