<GameFile>
  <PropertyGroup Name="buttons" Type="Node" ID="buttons-test" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="10" Speed="1.0000">
        <Timeline ActionTag="70" Property="Position">
          <PointFrame FrameIndex="0" X="300.0000" Y="40.0000"/>
          <PointFrame FrameIndex="10" X="400.0000" Y="40.0000"/>
        </Timeline>
        <Timeline ActionTag="70" Property="FrameEvent">
          <EventFrame FrameIndex="5" Value="halfway"/>
        </Timeline>
      </Animation>
      <ObjectData Name="Node" Tag="1" ctype="GameNodeObjectData">
        <Size X="480.0000" Y="320.0000"/>
        <Children>
          <AbstractNodeData Name="panel" ActionTag="10" Tag="2" TouchEnable="True" ComboBoxIndex="1" BackColorAlpha="255" ctype="PanelObjectData">
            <Size X="240.0000" Y="160.0000"/>
            <Position X="20.0000" Y="20.0000"/>
            <SingleColor A="255" R="40" G="50" B="70"/>
            <Children>
              <AbstractNodeData Name="ok" ActionTag="11" Tag="3" TouchEnable="True" CallBackType="Click" CallBackName="onOk" FontSize="14" ButtonText="OK" Scale9Enable="True" ctype="ButtonObjectData">
                <Size X="80.0000" Y="40.0000"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="60.0000" Y="40.0000"/>
                <NormalFileData Type="Normal" Path="button.png" Plist=""/>
                <PressedFileData Type="Normal" Path="button.png" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="hold" ActionTag="12" Tag="4" TouchEnable="True" CallBackType="Touch" CallBackName="onHold" Scale9Enable="True" ctype="ButtonObjectData">
                <Size X="80.0000" Y="40.0000"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="180.0000" Y="40.0000"/>
                <NormalFileData Type="Normal" Path="button.png" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="toggle" ActionTag="14" Tag="7" TouchEnable="True" CallBackType="Event" CallBackName="onToggle" ctype="CheckBoxObjectData">
                <Size X="30.0000" Y="30.0000"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="120.0000" Y="100.0000"/>
                <NormalBackFileData Type="Normal" Path="box.png" Plist=""/>
                <PressedBackFileData Type="Normal" Path="box.png" Plist=""/>
                <DisableBackFileData Type="Normal" Path="box.png" Plist=""/>
                <NodeNormalFileData Type="Normal" Path="box.png" Plist=""/>
                <NodeDisableFileData Type="Normal" Path="box.png" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="caption" ActionTag="13" Tag="5" CallBackType="Click" CallBackName="onNobody" LabelText="Buttons" FontSize="20" ctype="TextObjectData">
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="120.0000" Y="130.0000"/>
              </AbstractNodeData>
            </Children>
          </AbstractNodeData>
          <AbstractNodeData Name="mover" ActionTag="70" Tag="6" ctype="SingleNodeObjectData">
            <Position X="300.0000" Y="40.0000"/>
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
