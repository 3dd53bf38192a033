// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: window
    width: 480
    height: 320
    visible: true
    title: "Posts"

    ListView {
        id: list
        // A size of its own: a window that is not exposed yet has none to share.
        width: 480
        height: 288
        model: postsModel
        // One delegate per row; "title" and "id" are role names of SqlModel.
        delegate: Row {
            property alias text: field.text
            function setTitle(value) { model.title = value }  // SqlModel::setData
            spacing: 8
            Text { text: id; width: 40 }
            TextInput {
                id: field
                text: title
                width: 300
                onEditingFinished: if (text !== title) model.title = text
            }
        }
    }

    Rectangle {
        id: saveButton
        anchors.bottom: parent.bottom
        width: parent.width
        height: 32
        color: "#dddddd"
        Text { anchors.centerIn: parent; text: "Save" }
        MouseArea { anchors.fill: parent; onClicked: store.save() }
    }

    // The headless run of the test: what the list shows, then one edit and a save.
    Timer {
        interval: 0
        running: editRow >= 0
        onTriggered: {
            try {
                list.forceLayout()
                for (var i = 0; i < list.count; ++i)
                    console.info("row " + i + ": " + list.itemAtIndex(i).text)
                list.itemAtIndex(editRow).setTitle(editText)
                console.info("edited row " + editRow + ": " + list.itemAtIndex(editRow).text)
                console.info("saved " + store.save())
                Qt.quit()
            } catch (e) {
                console.error(e)
                Qt.exit(1)
            }
        }
    }
}
